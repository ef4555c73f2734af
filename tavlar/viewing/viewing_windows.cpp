/*
 * Builds three dialogs of the archive views, each wholly in its constructor, with controls placed
 * at fixed pixel positions. Choice lists are tied to numbered texts through a binding that starts
 * at 0, and the report type is read and set through that binding rather than through the combo
 * box. Captions are set as literals first and then registered under text numbers.
 */
#include "viewing_windows.h"

#include "base/controls.h"
#include "base/lang_updators.h"
#include "base/vistodta.h"

#include <QGroupBox>
#include <QProgressBar>

namespace tavlar {

Tparam_form::Tparam_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("param_form"));
    setWindowTitle(QStringLiteral("Параметры отображения архива"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(330, 120);
    // Leaves a margin of 8 on every side of the 330 by 120 window: 8 + 314 + 8 and 8 + 104 + 8.
    main_group = place<QGroupBox>(this, "main_group", 8, 8, 314, 104);
    main_group->setTitle(windowTitle());
    auto* type_group = place<QGroupBox>(main_group, "report_type_group", 8, 20, 298, 52);
    type_group->setTitle(QStringLiteral("Тип отчета"));
    report_type_combo = place<tenumcombo>(type_group, "report_type_combo", 8, 20, 282, 21);
    // TODO(display parameters): recompute the reporting period when the type changes.
    report_type_binding = bind_enum_list(report_type_combo, {639, 640, 641}, 0, nullptr);
    // Window and main group share text 644, matching the title copied between them above.
    register_caption(this, 644);
    register_caption(main_group, 644);
    register_caption(type_group, 143);
}

int Tparam_form::report_type() const { return report_type_binding->get_value(); }

void Tparam_form::set_report_type(int type) {
    // TODO(display parameters): switch the period groups and rebuild the views.
    report_type_binding->set_value(type);
}

Tnestarc_form::Tnestarc_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("nestarc_form"));
    setWindowTitle(QStringLiteral("Архив нештатных и служебных ситуаций"));
    resize(560, 420);
    nstime_type_combo = place<tenumcombo>(this, "nstime_type_combo", 250, 150, 230, 21);
    // TODO(abnormal situations): recompute the totals when the kind changes.
    nstime_type_binding = bind_enum_list(nstime_type_combo, {658, 659}, 0, nullptr);
    register_caption(this, 650);
}

Tpleasewait_form::Tpleasewait_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pleasewait_form"));
    // CustomizeWindowHint drops the default title bar buttons, and only the title is asked back,
    // so the window offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(407, 72);
    progr = place<QProgressBar>(this, "progr", 16, 24, 369, 16);
    progr->setRange(0, 100);
    setWindowTitle(QString());
}

} // namespace tavlar
