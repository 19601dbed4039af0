// The countries of ISO 3166-1 alpha-2 with their German names, the one list the
// editor offers and the one set of codes an e-invoice may carry.
#include <QHash>
#include <QList>

#include "domain/grundlagen/codetabelle.h"

namespace codetabelle {

namespace {

// Sorted by the German name as a German reader looks it up (umlauts as their
// base letter), so the editor's list needs no sorting of its own.
constexpr std::array<Land, 249> kLaender{{
    {u"AF", u"Afghanistan", u"Afghanistan"},
    {u"EG", u"Ägypten", u"Egypt"},
    {u"AX", u"Åland-Inseln", u"Åland Islands"},
    {u"AL", u"Albanien", u"Albania"},
    {u"DZ", u"Algerien", u"Algeria"},
    {u"AS", u"Amerikanisch-Samoa", u"American Samoa"},
    {u"VI", u"Amerikanische Jungferninseln", u"U.S. Virgin Islands"},
    {u"AD", u"Andorra", u"Andorra"},
    {u"AO", u"Angola", u"Angola"},
    {u"AI", u"Anguilla", u"Anguilla"},
    {u"AQ", u"Antarktis", u"Antarctica"},
    {u"AG", u"Antigua und Barbuda", u"Antigua and Barbuda"},
    {u"GQ", u"Äquatorialguinea", u"Equatorial Guinea"},
    {u"AR", u"Argentinien", u"Argentina"},
    {u"AM", u"Armenien", u"Armenia"},
    {u"AW", u"Aruba", u"Aruba"},
    {u"AZ", u"Aserbaidschan", u"Azerbaijan"},
    {u"ET", u"Äthiopien", u"Ethiopia"},
    {u"AU", u"Australien", u"Australia"},
    {u"BS", u"Bahamas", u"Bahamas"},
    {u"BH", u"Bahrain", u"Bahrain"},
    {u"BD", u"Bangladesch", u"Bangladesh"},
    {u"BB", u"Barbados", u"Barbados"},
    {u"BY", u"Belarus", u"Belarus"},
    {u"BE", u"Belgien", u"Belgium"},
    {u"BZ", u"Belize", u"Belize"},
    {u"BJ", u"Benin", u"Benin"},
    {u"BM", u"Bermuda", u"Bermuda"},
    {u"BT", u"Bhutan", u"Bhutan"},
    {u"BO", u"Bolivien", u"Bolivia"},
    {u"BQ", u"Bonaire, Sint Eustatius und Saba", u"Bonaire, Sint Eustatius and Saba"},
    {u"BA", u"Bosnien und Herzegowina", u"Bosnia and Herzegovina"},
    {u"BW", u"Botsuana", u"Botswana"},
    {u"BV", u"Bouvet-Insel", u"Bouvet Island"},
    {u"BR", u"Brasilien", u"Brazil"},
    {u"VG", u"Britische Jungferninseln", u"British Virgin Islands"},
    {u"IO", u"Britisches Territorium im Indischen Ozean", u"British Indian Ocean Territory"},
    {u"BN", u"Brunei Darussalam", u"Brunei Darussalam"},
    {u"BG", u"Bulgarien", u"Bulgaria"},
    {u"BF", u"Burkina Faso", u"Burkina Faso"},
    {u"BI", u"Burundi", u"Burundi"},
    {u"KY", u"Cayman-Inseln", u"Cayman Islands"},
    {u"CL", u"Chile", u"Chile"},
    {u"CN", u"China", u"China"},
    {u"CK", u"Cookinseln", u"Cook Islands"},
    {u"CR", u"Costa Rica", u"Costa Rica"},
    {u"CI", u"Côte d'Ivoire", u"Côte d'Ivoire"},
    {u"CW", u"Curaçao", u"Curaçao"},
    {u"DK", u"Dänemark", u"Denmark"},
    {u"CD", u"Demokratische Republik Kongo", u"Democratic Republic of the Congo"},
    {u"DE", u"Deutschland", u"Germany"},
    {u"DM", u"Dominica", u"Dominica"},
    {u"DO", u"Dominikanische Republik", u"Dominican Republic"},
    {u"DJ", u"Dschibuti", u"Djibouti"},
    {u"EC", u"Ecuador", u"Ecuador"},
    {u"SV", u"El Salvador", u"El Salvador"},
    {u"ER", u"Eritrea", u"Eritrea"},
    {u"EE", u"Estland", u"Estonia"},
    {u"SZ", u"Eswatini", u"Eswatini"},
    {u"FK", u"Falklandinseln", u"Falkland Islands"},
    {u"FO", u"Färöer-Inseln", u"Faroe Islands"},
    {u"FJ", u"Fidschi", u"Fiji"},
    {u"FI", u"Finnland", u"Finland"},
    {u"FR", u"Frankreich", u"France"},
    {u"GF", u"Französisch-Guyana", u"French Guiana"},
    {u"PF", u"Französisch-Polynesien", u"French Polynesia"},
    {u"TF", u"Französische Süd- und Antarktisgebiete", u"French Southern Territories"},
    {u"GA", u"Gabun", u"Gabon"},
    {u"GM", u"Gambia", u"Gambia"},
    {u"GE", u"Georgien", u"Georgia"},
    {u"GH", u"Ghana", u"Ghana"},
    {u"GI", u"Gibraltar", u"Gibraltar"},
    {u"GD", u"Grenada", u"Grenada"},
    {u"GR", u"Griechenland", u"Greece"},
    {u"GL", u"Grönland", u"Greenland"},
    {u"GP", u"Guadeloupe", u"Guadeloupe"},
    {u"GU", u"Guam", u"Guam"},
    {u"GT", u"Guatemala", u"Guatemala"},
    {u"GG", u"Guernsey", u"Guernsey"},
    {u"GN", u"Guinea", u"Guinea"},
    {u"GW", u"Guinea-Bissau", u"Guinea-Bissau"},
    {u"GY", u"Guyana", u"Guyana"},
    {u"HT", u"Haiti", u"Haiti"},
    {u"HM", u"Heard und McDonaldinseln", u"Heard Island and McDonald Islands"},
    {u"HN", u"Honduras", u"Honduras"},
    {u"HK", u"Hongkong", u"Hong Kong"},
    {u"IN", u"Indien", u"India"},
    {u"ID", u"Indonesien", u"Indonesia"},
    {u"IM", u"Insel Man", u"Isle of Man"},
    {u"IQ", u"Irak", u"Iraq"},
    {u"IR", u"Iran", u"Iran"},
    {u"IE", u"Irland", u"Ireland"},
    {u"IS", u"Island", u"Iceland"},
    {u"IL", u"Israel", u"Israel"},
    {u"IT", u"Italien", u"Italy"},
    {u"JM", u"Jamaika", u"Jamaica"},
    {u"JP", u"Japan", u"Japan"},
    {u"YE", u"Jemen", u"Yemen"},
    {u"JE", u"Jersey", u"Jersey"},
    {u"JO", u"Jordanien", u"Jordan"},
    {u"KH", u"Kambodscha", u"Cambodia"},
    {u"CM", u"Kamerun", u"Cameroon"},
    {u"CA", u"Kanada", u"Canada"},
    {u"CV", u"Kap Verde", u"Cabo Verde"},
    {u"KZ", u"Kasachstan", u"Kazakhstan"},
    {u"QA", u"Katar", u"Qatar"},
    {u"KE", u"Kenia", u"Kenya"},
    {u"KG", u"Kirgisistan", u"Kyrgyzstan"},
    {u"KI", u"Kiribati", u"Kiribati"},
    {u"UM", u"Kleinere Amerikanische Überseeinseln", u"United States Minor Outlying Islands"},
    {u"CC", u"Kokos-(Keeling-)Inseln", u"Cocos (Keeling) Islands"},
    {u"CO", u"Kolumbien", u"Colombia"},
    {u"KM", u"Komoren", u"Comoros"},
    {u"CG", u"Kongo", u"Congo"},
    {u"HR", u"Kroatien", u"Croatia"},
    {u"CU", u"Kuba", u"Cuba"},
    {u"KW", u"Kuwait", u"Kuwait"},
    {u"LA", u"Laos", u"Laos"},
    {u"LS", u"Lesotho", u"Lesotho"},
    {u"LV", u"Lettland", u"Latvia"},
    {u"LB", u"Libanon", u"Lebanon"},
    {u"LR", u"Liberia", u"Liberia"},
    {u"LY", u"Libyen", u"Libya"},
    {u"LI", u"Liechtenstein", u"Liechtenstein"},
    {u"LT", u"Litauen", u"Lithuania"},
    {u"LU", u"Luxemburg", u"Luxembourg"},
    {u"MO", u"Macao", u"Macao"},
    {u"MG", u"Madagaskar", u"Madagascar"},
    {u"MW", u"Malawi", u"Malawi"},
    {u"MY", u"Malaysia", u"Malaysia"},
    {u"MV", u"Malediven", u"Maldives"},
    {u"ML", u"Mali", u"Mali"},
    {u"MT", u"Malta", u"Malta"},
    {u"MA", u"Marokko", u"Morocco"},
    {u"MH", u"Marshallinseln", u"Marshall Islands"},
    {u"MQ", u"Martinique", u"Martinique"},
    {u"MR", u"Mauretanien", u"Mauritania"},
    {u"MU", u"Mauritius", u"Mauritius"},
    {u"YT", u"Mayotte", u"Mayotte"},
    {u"MX", u"Mexiko", u"Mexico"},
    {u"FM", u"Mikronesien", u"Micronesia"},
    {u"MC", u"Monaco", u"Monaco"},
    {u"MN", u"Mongolei", u"Mongolia"},
    {u"ME", u"Montenegro", u"Montenegro"},
    {u"MS", u"Montserrat", u"Montserrat"},
    {u"MZ", u"Mosambik", u"Mozambique"},
    {u"MM", u"Myanmar", u"Myanmar"},
    {u"NA", u"Namibia", u"Namibia"},
    {u"NR", u"Nauru", u"Nauru"},
    {u"NP", u"Nepal", u"Nepal"},
    {u"NC", u"Neukaledonien", u"New Caledonia"},
    {u"NZ", u"Neuseeland", u"New Zealand"},
    {u"NI", u"Nicaragua", u"Nicaragua"},
    {u"NL", u"Niederlande", u"Netherlands"},
    {u"NE", u"Niger", u"Niger"},
    {u"NG", u"Nigeria", u"Nigeria"},
    {u"NU", u"Niue", u"Niue"},
    {u"KP", u"Nordkorea", u"North Korea"},
    {u"MP", u"Nördliche Marianen", u"Northern Mariana Islands"},
    {u"MK", u"Nordmazedonien", u"North Macedonia"},
    {u"NF", u"Norfolkinsel", u"Norfolk Island"},
    {u"NO", u"Norwegen", u"Norway"},
    {u"OM", u"Oman", u"Oman"},
    {u"AT", u"Österreich", u"Austria"},
    {u"PK", u"Pakistan", u"Pakistan"},
    {u"PS", u"Palästina", u"Palestine"},
    {u"PW", u"Palau", u"Palau"},
    {u"PA", u"Panama", u"Panama"},
    {u"PG", u"Papua-Neuguinea", u"Papua New Guinea"},
    {u"PY", u"Paraguay", u"Paraguay"},
    {u"PE", u"Peru", u"Peru"},
    {u"PH", u"Philippinen", u"Philippines"},
    {u"PN", u"Pitcairn", u"Pitcairn"},
    {u"PL", u"Polen", u"Poland"},
    {u"PT", u"Portugal", u"Portugal"},
    {u"PR", u"Puerto Rico", u"Puerto Rico"},
    {u"MD", u"Republik Moldau", u"Moldova"},
    {u"RE", u"Réunion", u"Réunion"},
    {u"RW", u"Ruanda", u"Rwanda"},
    {u"RO", u"Rumänien", u"Romania"},
    {u"RU", u"Russland", u"Russia"},
    {u"MF", u"Saint Martin (Französischer Teil)", u"Saint Martin (French part)"},
    {u"BL", u"Saint-Barthélemy", u"Saint Barthélemy"},
    {u"SX", u"Saint-Martin (Niederländischer Teil)", u"Sint Maarten (Dutch part)"},
    {u"SB", u"Salomoninseln", u"Solomon Islands"},
    {u"ZM", u"Sambia", u"Zambia"},
    {u"WS", u"Samoa", u"Samoa"},
    {u"SM", u"San Marino", u"San Marino"},
    {u"ST", u"São Tomé und Príncipe", u"Sao Tome and Principe"},
    {u"SA", u"Saudi-Arabien", u"Saudi Arabia"},
    {u"SE", u"Schweden", u"Sweden"},
    {u"CH", u"Schweiz", u"Switzerland"},
    {u"SN", u"Senegal", u"Senegal"},
    {u"RS", u"Serbien", u"Serbia"},
    {u"SC", u"Seychellen", u"Seychelles"},
    {u"SL", u"Sierra Leone", u"Sierra Leone"},
    {u"ZW", u"Simbabwe", u"Zimbabwe"},
    {u"SG", u"Singapur", u"Singapore"},
    {u"SK", u"Slowakei", u"Slovakia"},
    {u"SI", u"Slowenien", u"Slovenia"},
    {u"SO", u"Somalia", u"Somalia"},
    {u"GS", u"South Georgia und die Südlichen Sandwichinseln",
     u"South Georgia and the South Sandwich Islands"},
    {u"ES", u"Spanien", u"Spain"},
    {u"LK", u"Sri Lanka", u"Sri Lanka"},
    {u"SH", u"St. Helena, Ascension und Tristan da Cunha",
     u"Saint Helena, Ascension and Tristan da Cunha"},
    {u"KN", u"St. Kitts und Nevis", u"Saint Kitts and Nevis"},
    {u"LC", u"St. Lucia", u"Saint Lucia"},
    {u"PM", u"St. Pierre und Miquelon", u"Saint Pierre and Miquelon"},
    {u"VC", u"St. Vincent und die Grenadinen", u"Saint Vincent and the Grenadines"},
    {u"ZA", u"Südafrika", u"South Africa"},
    {u"SD", u"Sudan", u"Sudan"},
    {u"KR", u"Südkorea", u"South Korea"},
    {u"SS", u"Südsudan", u"South Sudan"},
    {u"SR", u"Suriname", u"Suriname"},
    {u"SJ", u"Svalbard und Jan Mayen", u"Svalbard and Jan Mayen"},
    {u"SY", u"Syrien", u"Syria"},
    {u"TJ", u"Tadschikistan", u"Tajikistan"},
    {u"TW", u"Taiwan", u"Taiwan"},
    {u"TZ", u"Tansania", u"Tanzania"},
    {u"TH", u"Thailand", u"Thailand"},
    {u"TL", u"Timor-Leste", u"Timor-Leste"},
    {u"TG", u"Togo", u"Togo"},
    {u"TK", u"Tokelau", u"Tokelau"},
    {u"TO", u"Tonga", u"Tonga"},
    {u"TT", u"Trinidad und Tobago", u"Trinidad and Tobago"},
    {u"TD", u"Tschad", u"Chad"},
    {u"CZ", u"Tschechien", u"Czechia"},
    {u"TN", u"Tunesien", u"Tunisia"},
    {u"TR", u"Türkei", u"Türkiye"},
    {u"TM", u"Turkmenistan", u"Turkmenistan"},
    {u"TC", u"Turks- und Caicosinseln", u"Turks and Caicos Islands"},
    {u"TV", u"Tuvalu", u"Tuvalu"},
    {u"UG", u"Uganda", u"Uganda"},
    {u"UA", u"Ukraine", u"Ukraine"},
    {u"HU", u"Ungarn", u"Hungary"},
    {u"UY", u"Uruguay", u"Uruguay"},
    {u"UZ", u"Usbekistan", u"Uzbekistan"},
    {u"VU", u"Vanuatu", u"Vanuatu"},
    {u"VA", u"Vatikanstadt", u"Vatican City"},
    {u"VE", u"Venezuela", u"Venezuela"},
    {u"AE", u"Vereinigte Arabische Emirate", u"United Arab Emirates"},
    {u"US", u"Vereinigte Staaten", u"United States"},
    {u"GB", u"Vereinigtes Königreich", u"United Kingdom"},
    {u"VN", u"Vietnam", u"Vietnam"},
    {u"WF", u"Wallis und Futuna", u"Wallis and Futuna"},
    {u"CX", u"Weihnachtsinsel", u"Christmas Island"},
    {u"EH", u"Westsahara", u"Western Sahara"},
    {u"CF", u"Zentralafrikanische Republik", u"Central African Republic"},
    {u"CY", u"Zypern", u"Cyprus"},
}};

// What address data hold instead of a code and can only mean one country: the
// former spellings of the customer import, the United Kingdom's "UK", Greece's
// "EL" of the VAT system, the German car codes and common short names.
constexpr std::array<Eintrag, 24> kAndereNamen{{
    {u"UK", u"GB"},
    {u"EL", u"GR"},
    {u"D", u"DE"},
    {u"A", u"AT"},
    {u"BRD", u"DE"},
    {u"BUNDESREPUBLIK DEUTSCHLAND", u"DE"},
    {u"GROSSBRITANNIEN", u"GB"},
    {u"GROẞBRITANNIEN", u"GB"},
    {u"ENGLAND", u"GB"},
    {u"GREAT BRITAIN", u"GB"},
    {u"USA", u"US"},
    {u"VEREINIGTE STAATEN VON AMERIKA", u"US"},
    {u"UNITED STATES OF AMERICA", u"US"},
    {u"HOLLAND", u"NL"},
    {u"SUISSE", u"CH"},
    {u"SCHWEIZERISCHE EIDGENOSSENSCHAFT", u"CH"},
    {u"ITALIA", u"IT"},
    {u"ESPAÑA", u"ES"},
    {u"POLSKA", u"PL"},
    {u"TSCHECHISCHE REPUBLIK", u"CZ"},
    {u"CZECH REPUBLIC", u"CZ"},
    {u"ÖSTERREICH", u"AT"},
    {u"OESTERREICH", u"AT"},
    {u"DAENEMARK", u"DK"},
}};

QString schluessel(const QString& text) { return text.simplified().toUpper(); }

// Every accepted text, upper case, to its code: the codes themselves, the
// German and English names and the other names above.
const QHash<QString, QString>& zuordnung() {
    static const QHash<QString, QString> tabelle = [] {
        QHash<QString, QString> t;
        for (const Land& l : kLaender) {
            const QString code = QString::fromUtf16(l.code);
            t.insert(code, code);
            t.insert(schluessel(QString::fromUtf16(l.name)), code);
            t.insert(schluessel(QString::fromUtf16(l.englisch)), code);
        }
        for (const Eintrag& e : kAndereNamen)
            t.insert(schluessel(QString::fromUtf16(e.code)), QString::fromUtf16(e.text));
        return t;
    }();
    return tabelle;
}

}  // namespace

std::span<const Land> laender() { return kLaender; }

bool istLandescode(QStringView code) {
    for (const Land& l : kLaender)
        if (code == QStringView(l.code)) return true;
    return false;
}

std::optional<QString> landName(QStringView code) {
    for (const Land& l : kLaender)
        if (code == QStringView(l.code)) return QString::fromUtf16(l.name);
    return std::nullopt;
}

std::optional<QString> landescodeAus(const QString& text) {
    const auto treffer = zuordnung().constFind(schluessel(text));
    if (treffer == zuordnung().cend()) return std::nullopt;
    return *treffer;
}

bool hatLaenderpraefix(const QString& ustId) {
    const QString kopf = ustId.trimmed().left(2);
    if (kopf.size() < 2) return false;
    // The VAT system writes Greece as "EL" and Northern Ireland as "XI".
    return istLandescode(kopf) || kopf == u"EL" || kopf == u"XI";
}

}  // namespace codetabelle
