#include "domain/beleg/belegtexte.h"

#include <array>

namespace belegtexte {

namespace {

struct Eintrag {
    const char16_t* schluessel;
    std::array<const char16_t*, 7> texte;  // de, en, fr, it, es, nl, pl
};

constexpr char16_t ust_de[] = u"USt";

// clang-format off
constexpr Eintrag tabelle[] = {
    {u"titel.rechnung", {u"RECHNUNG", u"INVOICE", u"FACTURE", u"FATTURA", u"FACTURA", u"FACTUUR", u"FAKTURA"}},
    {u"titel.anzahlung", {u"ANZAHLUNGSRECHNUNG", u"PREPAYMENT INVOICE", u"FACTURE D'ACOMPTE", u"FATTURA DI ACCONTO", u"FACTURA DE ANTICIPO", u"VOORSCHOTFACTUUR", u"FAKTURA ZALICZKOWA"}},
    {u"titel.gutschrift", {u"GUTSCHRIFT", u"CREDIT NOTE", u"AVOIR", u"NOTA DI CREDITO", u"NOTA DE CRÉDITO", u"CREDITNOTA", u"FAKTURA KORYGUJĄCA"}},
    {u"titel.storno", {u"STORNO/KORREKTUR", u"CANCELLATION/CORRECTION", u"ANNULATION/CORRECTION", u"STORNO/CORREZIONE", u"ANULACIÓN/CORRECCIÓN", u"ANNULERING/CORRECTIE", u"ANULOWANIE/KOREKTA"}},
    {u"titel.angebot", {u"ANGEBOT", u"QUOTATION", u"DEVIS", u"OFFERTA", u"PRESUPUESTO", u"OFFERTE", u"OFERTA"}},
    {u"titel.entwurf", {u"ENTWURF", u"DRAFT", u"BROUILLON", u"BOZZA", u"BORRADOR", u"CONCEPT", u"SZKIC"}},
    {u"kopf.pos", {u"Pos", u"No.", u"N°", u"N.", u"N.º", u"Nr.", u"Lp."}},
    {u"kopf.bezeichnung", {u"Bezeichnung", u"Description", u"Désignation", u"Descrizione", u"Descripción", u"Omschrijving", u"Nazwa"}},
    {u"kopf.menge", {u"Menge", u"Qty", u"Qté", u"Q.tà", u"Cant.", u"Aantal", u"Ilość"}},
    {u"kopf.einzel", {u"Einzel", u"Unit price", u"P. unit.", u"Prezzo un.", u"P. unit.", u"Stukprijs", u"Cena jedn."}},
    // kopf.ust and summe.ust share one list.
    {u"kopf.ust", {ust_de, u"VAT", u"TVA", u"IVA", u"IVA", u"Btw", u"VAT"}},
    {u"kopf.netto", {u"Netto", u"Net", u"Net", u"Netto", u"Neto", u"Netto", u"Netto"}},
    {u"summe.netto", {u"Netto", u"Net amount", u"Montant net", u"Imponibile", u"Base imponible", u"Nettobedrag", u"Wartość netto"}},
    {u"summe.ust", {ust_de, u"VAT", u"TVA", u"IVA", u"IVA", u"Btw", u"VAT"}},
    {u"summe.anzahlungen", {u"abzgl. Anzahlungen", u"less prepayments", u"moins acomptes", u"meno acconti", u"menos anticipos", u"minus voorschotten", u"minus zaliczki"}},
    {u"summe.gesamt", {u"Gesamtbetrag", u"Total amount", u"Montant total", u"Totale", u"Importe total", u"Totaalbedrag", u"Kwota do zapłaty"}},
    {u"kopf.rechnungAn", {u"Rechnung an", u"Invoice to", u"Facture à", u"Fattura a", u"Factura a", u"Factuur aan", u"Faktura dla"}},
    {u"kopf.angebotFuer", {u"Angebot für", u"Quotation for", u"Devis pour", u"Offerta per", u"Presupuesto para", u"Offerte voor", u"Oferta dla"}},
    {u"kopf.datum", {u"Datum", u"Date", u"Date", u"Data", u"Fecha", u"Datum", u"Data"}},
    {u"kopf.kundennummer", {u"Kundennummer", u"Customer no.", u"N° client", u"N. cliente", u"N.º de cliente", u"Klantnummer", u"Nr klienta"}},
    {u"kopf.datumOffenKurz", {u"bei Ausstellung", u"on issue", u"à l'émission", u"all'emissione", u"al emitir", u"bij uitgifte", u"przy wystawieniu"}},
    {u"kopf.rechnungsnr", {u"Rechnungsnummer", u"Invoice no.", u"N° de facture", u"N. fattura", u"N.º de factura", u"Factuurnummer", u"Nr faktury"}},
    {u"kopf.angebotsnr", {u"Angebotsnummer", u"Quotation no.", u"N° de devis", u"N. preventivo", u"N.º de presupuesto", u"Offertenummer", u"Nr oferty"}},
    {u"kopf.gutschriftnr", {u"Gutschriftnummer", u"Credit note no.", u"N° d'avoir", u"N. nota di credito", u"N.º de abono", u"Creditnotanummer", u"Nr noty kredytowej"}},
    {u"kopf.faellig", {u"Fällig am", u"Due date", u"Échéance", u"Scadenza", u"Vencimiento", u"Vervaldatum", u"Termin płatności"}},
    {u"kopf.leistungsdatum", {u"Leistungsdatum", u"Delivery date", u"Date de livraison", u"Data di consegna", u"Fecha de entrega", u"Leverdatum", u"Data dostawy"}},
    {u"kopf.leistungszeitraum", {u"Leistungszeitraum", u"Service period", u"Période de prestation", u"Periodo di prestazione", u"Periodo de prestación", u"Prestatieperiode", u"Okres świadczenia"}},
    {u"kopf.ustId", {u"USt-IdNr.", u"VAT ID", u"N° TVA", u"P. IVA", u"NIF-IVA", u"Btw-nr.", u"NIP"}},
    {u"kopf.steuernr", {u"Steuernummer", u"Tax number", u"N° fiscal", u"Codice fiscale", u"N.º fiscal", u"Belastingnummer", u"Numer podatkowy"}},
    {u"fuss.kontakt", {u"Kontakt", u"Contact", u"Contact", u"Contatti", u"Contacto", u"Contact", u"Kontakt"}},
    {u"fuss.bank", {u"Bankverbindung", u"Bank details", u"Coordonnées bancaires", u"Coordinate bancarie", u"Datos bancarios", u"Bankgegevens", u"Dane bankowe"}},
    {u"fuss.steuer", {u"Steuer", u"Tax", u"Fiscalité", u"Fisco", u"Fiscal", u"Fiscaal", u"Podatki"}},
    {u"kopf.korrekturZu", {u"Korrektur zu Rechnung", u"Correction to invoice", u"Correction de la facture", u"Correzione della fattura", u"Corrección de la factura", u"Correctie op factuur", u"Korekta faktury"}},
    {u"kopf.empfaenger", {u"Rechnungsempfänger", u"Bill to", u"Destinataire de la facture", u"Destinatario fattura", u"Destinatario de la factura", u"Factuurontvanger", u"Odbiorca faktury"}},
    {u"kopf.datumOffen", {u"Datum: bei Ausstellung", u"Date: set upon issuing", u"Date : à l'émission", u"Data: all'emissione", u"Fecha: en la emisión", u"Datum: bij uitgifte", u"Data: przy wystawieniu"}},
    {u"zahlung.ziel", {
        u"Zahlbar innerhalb von {tage} Tagen ab Rechnungsdatum.",
        u"Payable within {tage} days of the invoice date.",
        u"Payable sous {tage} jours à compter de la date de facture.",
        u"Pagamento entro {tage} giorni dalla data della fattura.",
        u"Pagadero en un plazo de {tage} días desde la fecha de la factura.",
        u"Betaalbaar binnen {tage} dagen na factuurdatum.",
        u"Płatne w ciągu {tage} dni od daty faktury."}},
    {u"angebot.gueltigBis", {
        u"Dieses Angebot gilt bis zum {datum}.",
        u"This quotation is valid until {datum}.",
        u"Ce devis est valable jusqu'au {datum}.",
        u"La presente offerta è valida fino al {datum}.",
        u"Este presupuesto es válido hasta el {datum}.",
        u"Deze offerte is geldig tot {datum}.",
        u"Oferta ważna do {datum}."}},
    {u"fuss.erechnung", {
        u"E-Rechnung (ZUGFeRD/Factur-X, EN 16931).",
        u"Electronic invoice (ZUGFeRD/Factur-X, EN 16931).",
        u"Facture électronique (ZUGFeRD/Factur-X, EN 16931).",
        u"Fattura elettronica (ZUGFeRD/Factur-X, EN 16931).",
        u"Factura electrónica (ZUGFeRD/Factur-X, EN 16931).",
        u"Elektronische factuur (ZUGFeRD/Factur-X, EN 16931).",
        u"Faktura elektroniczna (ZUGFeRD/Factur-X, EN 16931)."}},
    // The page label of every page; {seite} counts from 1, {seiten} is the page count.
    {u"fuss.seite", {u"Seite {seite} von {seiten}", u"Page {seite} of {seiten}", u"Page {seite} sur {seiten}", u"Pagina {seite} di {seiten}", u"Página {seite} de {seiten}", u"Pagina {seite} van {seiten}", u"Strona {seite} z {seiten}"}},
};
// clang-format on

struct Sprachangabe {
    const char* code;
    const char16_t* bezeichnung;
};
constexpr Sprachangabe sprachen[] = {
    {"de", u"Deutsch"}, {"en", u"English"},    {"fr", u"Français"}, {"it", u"Italiano"},
    {"es", u"Español"}, {"nl", u"Nederlands"}, {"pl", u"Polski"},
};

QString qs(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

const Eintrag* finde(const QString& schluessel) {
    for (const Eintrag& e : tabelle) {
        if (schluessel == qs(e.schluessel)) return &e;
    }
    return nullptr;
}

}  // namespace

QList<Belegsprache> alleSprachen() {
    QList<Belegsprache> liste;
    for (int i = 0; i < 7; ++i) liste.append(static_cast<Belegsprache>(i));
    return liste;
}

QString code(Belegsprache s) { return QLatin1String(sprachen[static_cast<int>(s)].code); }
QString bezeichnung(Belegsprache s) { return qs(sprachen[static_cast<int>(s)].bezeichnung); }

Belegsprache spracheAus(const QString& c) {
    for (int i = 0; i < 7; ++i) {
        if (c == QLatin1String(sprachen[i].code)) return static_cast<Belegsprache>(i);
    }
    return Belegsprache::de;
}

QString belegtext(const QString& schluessel, Belegsprache sprache, const Platzhalter& platzhalter) {
    const Eintrag* e = finde(schluessel);
    if (!e) return schluessel;
    QString t = qs(e->texte[static_cast<size_t>(sprache)]);
    if (t.isEmpty()) t = qs(e->texte[0]);
    for (const auto& [name, wert] : platzhalter) {
        t.replace(QLatin1Char('{') + name + QLatin1Char('}'), wert);
    }
    return t;
}

QString belegtextZweisprachig(const QString& schluessel, Belegsprache sprache,
                              const Platzhalter& platzhalter) {
    const QString t = belegtext(schluessel, sprache, platzhalter);
    if (sprache == Belegsprache::de) return t;
    const QString d = belegtext(schluessel, Belegsprache::de, platzhalter);
    return t == d ? t : t + QStringLiteral(" / ") + d;
}

QStringList alleSchluessel() {
    QStringList liste;
    for (const Eintrag& e : tabelle) liste.append(qs(e.schluessel));
    return liste;
}

}  // namespace belegtexte
