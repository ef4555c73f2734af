/*
 * Ties a combo box to a number, the index of the item shown. Picked or typed text goes through
 * apply_shown_text, which looks it up among the items, stores the index with set_value and calls
 * the callback if the value changed. tenumcomboinf fills the box from a list of texts, and
 * bind_enum_list also registers it so that the texts follow the language.
 */
#include "ui/common/vistodta.h"

#include "ui/common/controls.h"
#include "ui/common/qtext.h"

#include <QLineEdit>

namespace tavlar {

tenumcombo::tenumcombo(QWidget* parent) : QComboBox(parent) {
    use_exact_matching(this);
    connect(this, &QComboBox::activated, this, [this](int) { apply_shown_text(); });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { apply_shown_text(); });
    // Return only moves the focus here; the value is applied through editingFinished, which Return
    // sends as well.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (exit_focusing_)
            exit_focusing_->setFocus();
    });
}

void tenumcombo::set_value(int v) {
    // An index outside the list falls back to the first item.
    if (v < 0 || v > count() - 1)
        v = 0;
    value_ = v;
    // A value set by the program must not reach listeners of the combo box as if the user had
    // picked it.
    QSignalBlocker quiet(this);
    setCurrentIndex(v);
    if (isEditable())
        setEditText(itemText(v));
}

void tenumcombo::set_change_callback(tchange_callback callback, void* user) {
    callback_ = std::move(callback);
    user_ = user;
}

void tenumcombo::apply_shown_text() {
    // The drop-down has closed itself when an item was picked.
    const QString shown = currentText();
    // The scan runs to the end, so among equal texts the last index is taken.
    int found = -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == shown)
            found = i;
    const int before = value_;
    // Text that matches no item keeps the old value, and set_value puts that item's text back in
    // the field.
    set_value(found >= 0 ? found : value_);
    // One input can arrive through both activated and editingFinished; the second pass finds the
    // value unchanged and stays silent.
    if (value_ != before && callback_)
        callback_(user_);
}

tenumcomboinf::tenumcomboinf(tenumcombo* control, std::unique_ptr<tenumsvals_langed> values,
                             int initial, QWidget* exit_focusing, tchange_callback callback,
                             void* user, int style)
    : tvisualinf(control), control_(control), values_(std::move(values)) {
    control_->set_exit_focusing(exit_focusing);
    control_->clear();
    for (size_t i = 0; i < values_->count(); ++i)
        control_->addItem(QString::fromStdString(values_->text(i)));
    control_->setEditable(style == 0);
    // The items must be in by now: set_value would turn an index beyond the list into 0.
    control_->set_value(initial);
    control_->set_change_callback(std::move(callback), user);
}

int tenumcomboinf::get_value() const { return control_->value(); }

void tenumcomboinf::set_value(int v) {
    // A negative value leaves the box as it is, whereas the control's own set_value would go to
    // the first item.
    if (v < 0)
        return;
    if (v <= control_->count())
        control_->set_value(v);
}

void tenumcomboinf::refresh_texts() {
    for (size_t i = 0; i < values_->count(); ++i)
        control_->setItemText(int(i), QString::fromStdString(values_->text(i)));
    // Indexes do not change with the language; setting the same value again shows its new text
    // without calling the callback.
    set_value(get_value());
}

// Lives until the end of the run, so its address can serve as the user pointer of each binding
// made below.
tglobal_zaglushka& global_zaglushka() {
    static tglobal_zaglushka instance;
    return instance;
}

tenumcomboinf* bind_enum_list(tenumcombo* control, std::vector<int32_t> ids, int initial,
                              QWidget* exit_focusing) {
    auto* binding = new tenumcomboinf(control, std::make_unique<tenumsvals_langed>(std::move(ids)),
                                      initial, exit_focusing, &tglobal_zaglushka::nothing,
                                      &global_zaglushka());
    register_updater(std::make_unique<tvisdat_updator>(binding));
    return binding;
}

} // namespace tavlar
