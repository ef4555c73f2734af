#include "selxls.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"

#include <QCheckBox>
#include <QPushButton>

namespace tavlar {
namespace {

// Follows the language from now on, and shows the current one already.
void caption(QWidget* control, int id) {
    register_caption(control, id);
    set_caption(control, qtext(id));
}

} // namespace

Tselxls_frm::Tselxls_frm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("selxls_frm"));
    resize(452, 156);
    Bevel1 = place<QFrame>(this, "Bevel1", 8, 8, 436, 104);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The boxes keep their state from one use to the next: the window lives for the whole run.
    struct box_row {
        QCheckBox** box;
        const char* name;
        int top;
        int id;
    } rows[] = {{&minarc_xls_save_box, "minarc_xls_save_box", 24, 1055},
                {&hourarc_xls_save_box, "hourarc_xls_save_box", 40, 1056},
                {&sutkiarc_xls_save_box, "sutkiarc_xls_save_box", 56, 1057},
                {&nestarc_xls_save_box, "nestarc_xls_save_box", 88, 1054}};
    for (const box_row& r : rows) {
        *r.box = place<QCheckBox>(this, r.name, 32, r.top, 400, 17);
        (*r.box)->setChecked(true);
        caption(*r.box, r.id);
    }
    ok_button = place<QPushButton>(this, "ok_button", 88, 120, 89, 25);
    ok_button->setText(QStringLiteral("OK"));
    ok_button->setDefault(true);
    cancel_button = place<QPushButton>(this, "cancel_button", 272, 120, 89, 25);
    caption(cancel_button, 149);
    caption(this, 1050);
    connect(ok_button, &QPushButton::clicked, this, [this] {
        selected = true;
        accept();
    });
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tavlar
