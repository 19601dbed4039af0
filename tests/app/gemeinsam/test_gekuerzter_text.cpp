#include "app/gemeinsam/gekuerzter_text.h"
#include "testhilfe.h"

using gemeinsam::GekuerzterText;

class TestGekuerzterText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kuerztNachBreite();
    void eineZeileAuchBeiZeilenumbruch();
};

void TestGekuerzterText::kuerztNachBreite() {
    const QString lang = QStringLiteral("RE-2026-0001 · Beispiel Aktiengesellschaft für Handel");
    GekuerzterText t(lang);
    t.resize(80, 20);
    t.show();
    QVERIFY(t.text().endsWith(QStringLiteral("…")));
    QVERIFY(t.text().size() < lang.size());
    QCOMPARE(t.vollerText(), lang);
    QCOMPARE(t.accessibleName(), lang);
    QCOMPARE(t.toolTip(), lang);
    t.resize(2000, 20);
    QCOMPARE(t.text(), lang);
    QCOMPARE(t.toolTip(), QString());
    // text set later is shortened as well
    t.setText(lang + lang);
    t.resize(80, 20);
    QVERIFY(t.text().endsWith(QStringLiteral("…")));
}

void TestGekuerzterText::eineZeileAuchBeiZeilenumbruch() {
    GekuerzterText t(QStringLiteral("a\nb"));
    t.resize(400, 20);
    t.show();
    QCOMPARE(t.text(), QStringLiteral("a b"));
}

KONTIVO_TEST_MAIN(TestGekuerzterText)
#include "test_gekuerzter_text.moc"
