#include "app/erstellen/kunden/kunden_bilder.h"

#include "app/erstellen/kunden/import_dialog.h"
#include "app/erstellen/kunden/kuerzel_dialog.h"
#include "app/erstellen/kunden/kunden_seite.h"
#include "app/geruest/geruest.h"

namespace erstellen_ui {

namespace {

KundenSeite* seite(geruest::Geruest& wurzel) {
    wurzel.waehle(int(geruest::Reiter::kunden));
    return qobject_cast<KundenSeite*>(wurzel.seite(int(geruest::Reiter::kunden)));
}

// A list as the old program exports it: seven customers, two lines without a
// name and a column that feeds no field.
const char beispielliste[] =
    "Kundennr;Firma;Straße;PLZ;Ort;Land;USt-IdNr.;E-Mail;Telefon\n"
    "1001;Bäckerei Korn;Mühlweg 3;10115;Berlin;;;info@korn.de;030 1234\n"
    "1002;Tischlerei Holm;Am Hafen 7;20457;Hamburg;Deutschland;;;\n"
    "1003;Atelier Rot;Ringstraße 1;1010;Wien;Österreich;ATU12345678;;\n"
    "1004;Gasthof Linde;Dorfplatz 2;83471;Berchtesgaden;;;;\n"
    ";;Ohne Namen 1;;;;;;\n"
    "1005;Praxis Dr. Weiß;Lindenallee 9;50667;Köln;;;;\n"
    "1006;Elektro Funk;Industriestr. 12;70173;Stuttgart;;DE123456789;;\n"
    ";;Ohne Namen 2;;;;;;\n"
    "1007;Café Sonnenschein;Seestraße 4;8001;Zürich;CH;;;\n";

}  // namespace

QWidget* bildImport(geruest::Geruest& wurzel) {
    KundenSeite* s = seite(wurzel);
    if (!s) return nullptr;
    auto* d = new ImportDialog(importVorschau(kundenimport::liesKunden(beispielliste)), s);
    d->show();
    return d;
}

QWidget* bildKuerzel(geruest::Geruest& wurzel) {
    KundenSeite* s = seite(wurzel);
    if (!s || s->modell().kunden().isEmpty()) return nullptr;
    auto* d = new KuerzelDialog(s->modell().kunden().first(), s);
    d->show();
    return d;
}

}  // namespace erstellen_ui
