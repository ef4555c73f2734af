// Value-bound choice lists: a combo box that holds an integer value and a
// binding that fills it from text ids and follows the language.
#pragma once

#include "base/strings.h"
#include "base/visdatas.h"

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <memory>

namespace tavlar {

// Called after the user changed the value of a list; gets the binding's user data.
using tchange_callback = std::function<void(void* user)>;

// A drop-down list whose value is the index of the shown item.
class tenumcombo : public QComboBox {
    Q_OBJECT
  public:
    explicit tenumcombo(QWidget* parent = nullptr);

    // Index of the shown item.
    int value() const { return value_; }
    // Shows item v; a v outside the items shows item 0.
    void set_value(int v);
    // Control that gets the focus when Enter is pressed in the list.
    void set_exit_focusing(QWidget* control) { exit_focusing_ = control; }
    QWidget* exit_focusing() const { return exit_focusing_; }
    // Callback run when the user changes the value.
    void set_change_callback(tchange_callback callback, void* user);
    // The change rule: takes the shown text if it is an item (the last of equal
    // items), otherwise shows the item of the kept value; calls back when the value changed.
    void apply_shown_text();

  private:
    int value_ = 0;
    QPointer<QWidget> exit_focusing_;
    tchange_callback callback_;
    void* user_ = nullptr;
};

// A binding between a control and a value.
class tvisualinf : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
};

// The binding of a tenumcombo to a list of text ids.
class tenumcomboinf : public tvisualinf {
    Q_OBJECT
  public:
    // Fills the control from the values, sets the initial value, the exit-focus
    // control and the change callback; style 0 lets the text be typed, any other
    // style makes a pure drop-down list. The binding lives as long as the control.
    tenumcomboinf(tenumcombo* control, std::unique_ptr<tenumsvals_langed> values, int initial,
                  QWidget* exit_focusing, tchange_callback callback, void* user, int style = 0);

    // The control's value.
    virtual int get_value() const;
    // Ignored for negative values; a value not above the number of items goes to the control.
    virtual void set_value(int v);
    // Rewrites the items in the current language and shows the kept value again.
    virtual void refresh_texts();

    tenumcombo* control() const { return control_; }

  private:
    tenumcombo* control_;
    std::unique_ptr<tenumsvals_langed> values_;
};

// Refreshes a binding's items when a language is applied.
class tvisdat_updator : public tlang_updator {
  public:
    explicit tvisdat_updator(tenumcomboinf* binding) : binding_(binding) {}
    void update() override {
        if (binding_)
            binding_->refresh_texts();
    }

  private:
    QPointer<tenumcomboinf> binding_;
};

// User data of lists whose change needs no action; its callback does nothing.
class tglobal_zaglushka {
  public:
    static void nothing(void*) {}
};

// The one tglobal_zaglushka of the program.
tglobal_zaglushka& global_zaglushka();

// Creates a binding over text ids with a do-nothing change callback and
// registers its updater; returns the binding (owned by the control).
tenumcomboinf* bind_enum_list(tenumcombo* control, std::vector<int32_t> ids, int initial,
                              QWidget* exit_focusing);

} // namespace tavlar
