#include "plattform/systemdienste.h"

#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <cerrno>

#include "domain/grundlagen/fremdfehler.h"
#include "plattform/teilen_dialog.h"

namespace plattform {

namespace {

const QString textMarke = QStringLiteral("t:");
const QString wahrMarke = QStringLiteral("b:true");
const QString falschMarke = QStringLiteral("b:false");
const QString dienstname = QStringLiteral("Kontivo");

QString statusText(QSettings::Status status) {
    switch (status) {
        case QSettings::NoError:
            return {};
        case QSettings::AccessError:
            return QStringLiteral("Die Einstellungsdatei ist nicht les- oder schreibbar.");
        case QSettings::FormatError:
            return QStringLiteral("Die Einstellungsdatei ist beschädigt.");
    }
    return QStringLiteral("Die Einstellungen sind nicht verfügbar.");
}

// Runs a keychain job to its end. QtKeychain schedules the work, but an error
// found at once may be reported before start() returns, so the flag guards the loop.
void fuehreAus(QKeychain::Job& job) {
    job.setAutoDelete(false);
    bool fertig = false;
    QEventLoop schleife;
    QObject::connect(&job, &QKeychain::Job::finished, &schleife, [&] {
        fertig = true;
        schleife.quit();
    });
    job.start();
    if (!fertig) schleife.exec();
}

SchluesselbundErgebnis fehlschlag(const QKeychain::Job& job) {
    QString grund = job.errorString();
    if (grund.isEmpty()) grund = QStringLiteral("QtKeychain-Fehler %1").arg(int(job.error()));
    using fremdfehler::Schluesselbundfehler;
    Schluesselbundfehler art = Schluesselbundfehler::sonstiges;
    switch (job.error()) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            art = Schluesselbundfehler::keinDienst;
            break;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            art = Schluesselbundfehler::verweigert;
            break;
        default:
            // Without a session bus the Secret Service backend reports no code of
            // its own, only D-Bus's words.
            if (grund.contains(QStringLiteral("D-Bus"), Qt::CaseInsensitive) ||
                grund.contains(QStringLiteral("DBus"), Qt::CaseInsensitive))
                art = Schluesselbundfehler::keinDienst;
            break;
    }
    return {false, std::nullopt, fremdfehler::schluesselbund(art, grund)};
}

QWidget* elternfenster() { return QApplication::activeWindow(); }

QString filterFuer(const QStringList& endungen) {
    QStringList muster;
    for (const QString& e : endungen) {
        // The non-native dialog matches case-sensitively; files from Windows often
        // carry upper-case extensions.
        muster << QStringLiteral("*.") + e.toLower() << QStringLiteral("*.") + e.toUpper();
    }
    muster.removeDuplicates();
    return QStringLiteral("Passende Dateien (%1)").arg(muster.join(QLatin1Char(' ')));
}

}  // namespace

// ---- Preferences ---------------------------------------------------------------

SystemEinstellungen::SystemEinstellungen() {
    // QSettings reads the user's file and the organisation's beside it as it is
    // made; opening a pipe there would wait for a writer for ever.
    const QString ordner = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const QString& datei :
         {dateiname(), QString(ordner + QLatin1Char('/') + dienstname + QStringLiteral(".conf"))}) {
        const QFileInfo info(datei);
        if (info.exists() && !info.isFile()) {
            unlesbar_ = QStringLiteral("Die Einstellungsdatei %1 ist keine gewöhnliche Datei.")
                            .arg(QDir::toNativeSeparators(datei));
            return;
        }
    }
    einstellungen_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 dienstname, dienstname);
}

QString SystemEinstellungen::dateiname() const {
    if (einstellungen_) return einstellungen_->fileName();
    // Where QSettings keeps the user's file of this application on Unix.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1/%1.conf").arg(dienstname);
}

QVariant SystemEinstellungen::wert(const QString& schluessel) const {
    QVariant roh;
    if (einstellungen_) {
        roh = einstellungen_->value(schluessel);
    } else if (const auto it = ersatz_.find(schluessel); it != ersatz_.end()) {
        roh = it->second;
    }
    if (!roh.isValid()) return {};
    if (roh.typeId() == QMetaType::Bool) return roh;
    if (roh.typeId() != QMetaType::QString) return {};
    const QString s = roh.toString();
    if (s.startsWith(textMarke)) return QVariant(s.mid(textMarke.size()));
    if (s == wahrMarke) return QVariant(true);
    if (s == falschMarke) return QVariant(false);
    return QVariant(s);
}

void SystemEinstellungen::setzeText(const QString& schluessel, const QString& wert) {
    if (!einstellungen_) {
        ersatz_[schluessel] = textMarke + wert;
        return;
    }
    einstellungen_->setValue(schluessel, textMarke + wert);
}

void SystemEinstellungen::setzeWahrheit(const QString& schluessel, bool wert) {
    if (!einstellungen_) {
        ersatz_[schluessel] = wert ? wahrMarke : falschMarke;
        return;
    }
    einstellungen_->setValue(schluessel, wert ? wahrMarke : falschMarke);
}

void SystemEinstellungen::entferne(const QString& schluessel) {
    if (!einstellungen_) {
        ersatz_.erase(schluessel);
        return;
    }
    einstellungen_->remove(schluessel);
}

QStringList SystemEinstellungen::alleSchluessel() const {
    if (einstellungen_) return einstellungen_->allKeys();
    QStringList schluessel;
    for (const auto& [name, wert] : ersatz_) schluessel << name;
    return schluessel;
}

std::optional<QString> SystemEinstellungen::sichere() {
    if (!einstellungen_) return unlesbar_;
    einstellungen_->sync();
    return fehler();
}

std::optional<QString> SystemEinstellungen::fehler() const {
    if (!einstellungen_) return unlesbar_;
    const QString text = statusText(einstellungen_->status());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// ---- Keychain ------------------------------------------------------------------

SchluesselbundErgebnis SystemSchluesselbund::lies(const QString& schluessel) {
    QKeychain::ReadPasswordJob job(dienstname);
    job.setKey(schluessel);
    fuehreAus(job);
    if (job.error() == QKeychain::EntryNotFound) return {true, std::nullopt, {}};
    if (job.error() != QKeychain::NoError) return fehlschlag(job);
    return {true, job.textData(), {}};
}

SchluesselbundErgebnis SystemSchluesselbund::schreibe(const QString& schluessel,
                                                      const QString& wert) {
    QKeychain::WritePasswordJob job(dienstname);
    job.setKey(schluessel);
    job.setTextData(wert);
    fuehreAus(job);
    if (job.error() != QKeychain::NoError) return fehlschlag(job);
    return {true, std::nullopt, {}};
}

SchluesselbundErgebnis SystemSchluesselbund::loesche(const QString& schluessel) {
    QKeychain::DeletePasswordJob job(dienstname);
    job.setKey(schluessel);
    fuehreAus(job);
    // Deleting what is not there leaves the wanted state: no secret stored.
    if (job.error() == QKeychain::EntryNotFound) return {true, std::nullopt, {}};
    if (job.error() != QKeychain::NoError) return fehlschlag(job);
    return {true, std::nullopt, {}};
}

// ---- File dialogs --------------------------------------------------------------

QStringList SystemDateidialoge::oeffneDateien(const QStringList& endungen, bool mehrere) {
    const QString filter = filterFuer(endungen);
    if (mehrere) {
        return QFileDialog::getOpenFileNames(elternfenster(), QStringLiteral("Dateien öffnen"),
                                             QString(), filter);
    }
    const QString datei = QFileDialog::getOpenFileName(
        elternfenster(), QStringLiteral("Datei öffnen"), QString(), filter);
    return datei.isEmpty() ? QStringList() : QStringList{datei};
}

std::optional<QString> SystemDateidialoge::waehleOrdner() {
    const QString ordner =
        QFileDialog::getExistingDirectory(elternfenster(), QStringLiteral("Ordner wählen"));
    if (ordner.isEmpty()) return std::nullopt;
    return ordner;
}

std::optional<QString> SystemDateidialoge::speichereUnter(const QString& titel,
                                                          const QString& vorschlag) {
    QString start = vorschlag;
    if (QFileInfo(vorschlag).isRelative()) {
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                QLatin1Char('/') + vorschlag;
    }
    const QString endung = QFileInfo(vorschlag).suffix();
    const QString filter = endung.isEmpty() ? QString() : filterFuer({endung});
    const QString ziel = QFileDialog::getSaveFileName(elternfenster(), titel, start, filter);
    if (ziel.isEmpty()) return std::nullopt;
    return ziel;
}

// ---- Mail program, share sheet, addresses -----------------------------------

bool SystemMailprogramm::verfasse(const Mail& mail) {
    QStringList argumente;
    // xdg-email reads what starts with "-" as an option; an address never does.
    for (const QString& an : mail.empfaenger + mail.kopie) {
        if (an.trimmed().startsWith(QLatin1Char('-'))) return false;
    }
    for (const QString& cc : mail.kopie) argumente << QStringLiteral("--cc") << cc.trimmed();
    if (!mail.betreff.isEmpty()) argumente << QStringLiteral("--subject") << mail.betreff;
    if (!mail.text.isEmpty()) argumente << QStringLiteral("--body") << mail.text;
    for (const QString& anhang : mail.anhaenge) argumente << QStringLiteral("--attach") << anhang;
    for (const QString& an : mail.empfaenger) argumente << an.trimmed();
    auto* prozess = new QProcess;
    prozess->start(QStringLiteral("xdg-email"), argumente);
    if (!prozess->waitForStarted(5000)) {
        delete prozess;
        return false;
    }
    // xdg-email ends once the mail program has the mail; a mail program that runs in
    // its place keeps going, and then the mail is with it.
    if (prozess->waitForFinished(3000)) {
        const bool ok = prozess->exitStatus() == QProcess::NormalExit && prozess->exitCode() == 0;
        delete prozess;
        return ok;
    }
    QObject::connect(prozess, &QProcess::finished, prozess, &QObject::deleteLater);
    return true;
}

bool SystemTeilen::teileDatei(const QString& pfad, const QString& mimeTyp, const QString& betreff) {
    if (!QFileInfo(pfad).isFile()) return false;
    // Guarded: the parent window may go while the dialog runs.
    QPointer<TeilenDialog> dialog =
        TeilenDialog::fuerDatei(pfad, mimeTyp, betreff, elternfenster());
    dialog->exec();
    delete dialog.data();
    return true;
}

bool SystemTeilen::teileText(const QString& text, const QString& betreff) {
    QPointer<TeilenDialog> dialog = TeilenDialog::fuerText(text, betreff, elternfenster());
    dialog->exec();
    delete dialog.data();
    return true;
}

bool SystemAdressoeffner::oeffne(const QUrl& adresse) {
    return adresse.isValid() && QDesktopServices::openUrl(adresse);
}

// ---- Folders -------------------------------------------------------------------

QString SystemOrdner::datenordner() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool schuetzeDatenordner(const QString& pfad) {
    const QByteArray name = QFile::encodeName(QDir::cleanPath(pfad));
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return S_ISLNK(st.st_mode);
    if ((st.st_mode & 07777) != 0700) return ::chmod(name.constData(), 0700) == 0;
    return true;
}

QString SystemOrdner::tempordner() const { return QDir::tempPath(); }

QString SystemOrdner::zwischenspeicherordner() const {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

void registriereSystemdienste(const std::function<void(const QString&)>& gemeldet) {
    QCoreApplication::setOrganizationName(dienstname);
    QCoreApplication::setApplicationName(dienstname);
    const auto melde = [&gemeldet](const char* name) {
        if (gemeldet) gemeldet(QString::fromLatin1(name));
    };
    Dienste& d = dienste();
    d.ordner = std::make_shared<SystemOrdner>();
    melde("ordner");
    d.dateidialoge = std::make_shared<SystemDateidialoge>();
    melde("dateidialoge");
    d.mailprogramm = std::make_shared<SystemMailprogramm>();
    melde("mailprogramm");
    d.schluesselbund = std::make_shared<SystemSchluesselbund>();
    melde("schluesselbund");
    d.teilen = std::make_shared<SystemTeilen>();
    melde("teilen");
    d.einstellungen = std::make_shared<SystemEinstellungen>();
    melde("einstellungen");
    d.adressoeffner = std::make_shared<SystemAdressoeffner>();
    melde("adressoeffner");
}

}  // namespace plattform
