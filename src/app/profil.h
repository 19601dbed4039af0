// The seller profile (the user's own company data, named as seller on every
// invoice) in ten entries of the preferences store, and the company logo as the
// file "logo.bild" in the data folder.
#pragma once

// The namespace is not "profil": glibc's <unistd.h> declares a global function
// profil(), and a namespace of the same name cannot coexist with it.

#include <QByteArray>
#include <QString>
#include <optional>

#include "domain/rechnung/modell.h"

namespace firmenprofil {

struct Verkaeuferprofil {
    QString name;                   // "profil_name"
    QString strasse;                // "profil_strasse"
    QString plz;                    // "profil_plz"
    QString ort;                    // "profil_ort"
    QString ustId;                  // "profil_ustid"
    QString steuernummer;           // "profil_steuernummer"
    QString iban;                   // "profil_iban"
    QString email;                  // "profil_email"
    QString telefon;                // "profil_telefon"
    bool kleinunternehmer = false;  // "profil_klein", § 19 UStG

    bool operator==(const Verkaeuferprofil&) const = default;

    // Reads the entries afresh; absent texts read as empty, an absent flag as false.
    static Verkaeuferprofil laden();
    // Writes all ten entries (empty texts as empty texts, nothing trimmed) and
    // answers the store's failure text, none when stored.
    std::optional<QString> speichern() const;

    // Name, street, postal code and city, and a VAT id or a tax number.
    bool vollstaendig() const;
    // The seller party of an invoice; country always "DE". IBAN and the
    // small-business flag go on the invoice itself, not on the party.
    modell::Partei alsPartei() const;
};

// The logo bytes as chosen, in whatever image format; none when there is no logo
// or it cannot be read (a document is then built without one).
std::optional<QByteArray> ladeLogo();
// Replaces the logo; answers the failure text, none on success.
std::optional<QString> speichereLogo(const QByteArray& bytes);
// Removes the logo when there is one; answers the failure text, none on success.
std::optional<QString> loescheLogo();

}  // namespace firmenprofil
