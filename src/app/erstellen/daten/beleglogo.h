// The logo that documents carry: every document builder (editor, invoices page,
// exports) takes it from here, so all of them show the same stored logo.
#pragma once

#include <QByteArray>
#include <optional>

namespace erstellen_ui {

// The stored logo of the seller profile, or none when none is stored or it
// cannot be read.
std::optional<QByteArray> logoFuerBeleg();

}  // namespace erstellen_ui
