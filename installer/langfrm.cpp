/*
 * Builds the modal dialog whose accept or reject result main() reads through exec(), and whose
 * radio choice language() turns into the id handed on to the text functions.
 */
#include "langfrm.h"

#include "ui/common/controls.h"

#include <QPushButton>

namespace installer {

Tlangform::Tlangform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("langform"));
    setWindowTitle(QStringLiteral("Select the language of install program"));
    setFixedSize(490, 137);
    RadioGroup1 = tavlar::place<tavlar::tradio_group>(this, "RadioGroup1", 12, 10, 466, 76);
    RadioGroup1->set_items({QStringLiteral("Russian"), QStringLiteral("English")});
    RadioGroup1->set_item_index(0);
    auto* ok = tavlar::place<QPushButton>(this, "ok_button", 300, 98, 84, 28);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = tavlar::place<QPushButton>(this, "cancel_button", 394, 98, 84, 28);
    cancel->setText(QStringLiteral("Cancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ok_button = ok;
    cancel_button = cancel;
}

// Index 1 is English because set_items lists it second; whatever other index the group reports
// gives 0, Russian, which is also preselected.
uint8_t Tlangform::language() const { return RadioGroup1->item_index() == 1 ? 1 : 0; }

} // namespace installer
