#include "startup.h"

#include "aboutun.h"
#include "ui/acquisition/acq_state.h"
#include "ui/common/archive_folder.h"
#include "ui/acquisition/acq_windows.h"
#include "acquire/autoload_target.h"
#include "ui/acquisition/dlist_form.h"
#include "ui/acquisition/fastload_f.h"
#include "ui/acquisition/prib_prop_form.h"
#include "ui/acquisition/syom_format.h"
#include "ui/acquisition/syom_read.h"
#include "acquire/fastload_args.h"
#include "history_import.h"
#include "base/command_line.h"
#include "ui/excel/selxls.h"
#include "ui/common/fit_client.h"
#include "help_form.h"
#include "mainun.h"
#include "ui/viewing/graph_page.h"
#include "ui/common/message_box.h"
#include "para_file_form_un.h"
#include "ui/common/qt_translations.h"
#include "ui/common/qtext.h"
#include "base/viewer_settings.h"
#include "shell_settings.h"
#include "ui/common/shell_state.h"
#include "base/version_text.h"
#include "ui/viewing/viewing_windows.h"
#include "zast_un.h"

#include "surelcom.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLocale>

#include <cstdio>
#include <langinfo.h>
#include <QStandardPaths>

namespace tavlar {

void reset_run_state() {
    shell() = shell_state{};
    viewer_session().set_target({});
    set_langid(lang_russian);
}

tavlar_application::tavlar_application(startup_options options)
    : options_(std::move(options)), document_(std::make_unique<archive_document>()) {
    reset_run_state();
}

tavlar_application::~tavlar_application() {
    fastload_.reset();
    autoload_target_.reset();
    app_windows_t& w = app_windows();
    // The updaters point at the windows: forget them first.
    updater_list().clear();
    set_language_hooks({});
    delete w.help_form;
    delete w.syom_format_form;
    delete w.syomread_form;
    delete w.selxls_frm;
    delete w.pleasewait_form;
    delete w.AboutBox;
    delete w.stirform;
    delete w.nestarc_form;
    delete w.param_form;
    delete w.descrlist_form;
    delete w.prib_prop_form;
    delete w.par_envir_form;
    delete w.mainform;
    w = app_windows_t{};
    document_->table_progress = nullptr;
}

void tavlar_application::create_windows() {
    app_windows_t& w = app_windows();
    auto created = [](auto* window) {
        fit_client_to_children(window);
        return window;
    };
    archive_document& doc = *document_;
    // The system's short date format, as s5tool reads it (the C library's
    // locale; Qt's short formats may hold month names the reports do not write).
    doc.set_date_pattern(date_pattern_from_strftime(nl_langinfo(D_FMT)));
    w.stirform = created(new Tstirform); // before the main window: its tuning page shows it
    w.mainform = created(new Tmainform(doc));
    w.par_envir_form = created(new Tpar_envir_form);
    w.prib_prop_form = created(new Tprib_prop_form);
    w.descrlist_form = created(new Tdescrlist_form(w.prib_prop_form));
    w.param_form = created(new Tparam_form(doc, w.mainform));
    w.param_form->load_default_template(QDir::cleanPath(shell().program_folder));
    w.nestarc_form = created(new Tnestarc_form(doc, w.mainform->Printtxt_Dialog));
    Tmainform* main = w.mainform;
    Tparam_form* params = w.param_form;
    Tnestarc_form* abnormal = w.nestarc_form;
    QObject::connect(main, &Tmainform::display_parameters_wanted, params, &Tparam_form::show_normal);
    QObject::connect(main, &Tmainform::display_parameters_offered, params, &Tparam_form::offer_after_load);
    QObject::connect(params, &Tparam_form::help_wanted, params,
                     [params] { show_help(params->help_file, params->help_context); });
    QObject::connect(main, &Tmainform::archive_presence, params, [params](bool present) {
        params->set_free_period_enabled(present);
        if (!present)
            params->hide();
    });
    params->set_free_period_enabled(doc.arc_present());
    // Modal without a nested event loop.
    QObject::connect(main, &Tmainform::abnormal_situations_wanted, abnormal, [abnormal] { abnormal->open(); });
    w.AboutBox = created(new TAboutBox);
    w.pleasewait_form = created(new Tpleasewait_form);
    doc.table_progress = [wait = w.pleasewait_form, main](std::size_t i, std::size_t n, archive_kind kind) {
        // A pan of the graph rebuilds many times a second: no window flashes for it.
        if (main->graph_panel->scrolling())
            return;
        wait->show_progress(i, n, kind);
    };
    w.selxls_frm = created(new Tselxls_frm);
    main->attach_excel_export(w.selxls_frm);
    w.syomread_form = created(new Tsyomread_form);
    w.syom_format_form = created(new Tsyom_format_form);
}

bool tavlar_application::acquire_single_instance() {
    QString folder = options_.lock_folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(QString::fromLatin1(single_instance_name) +
                                                              QStringLiteral(".lock")));
    lock_->setStaleLockTime(0); // a lock left by a process that died is taken over
    if (lock_->tryLock(0))
        return true;
    show_box(qtext(144), QStringLiteral("Error"), box_kind::error);
    return false;
}

bool tavlar_application::start() {
    shell_state& s = shell();
    s.startup_in_progress = true;
    s.version_text = QString::fromStdString(make_version_text(TAVLAR_FILE_VERSION));
    s.program_folder =
        with_slash(options_.program_folder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.program_folder);
    s.archive_folder = default_archive_folder();

    const command_line_request request =
        parse_command_line(options_.arguments.isEmpty() ? std::string() : options_.arguments.first().toStdString());
    if (request.start_file)
        s.start_file_path = QString::fromStdString(*request.start_file);
    if (request.autoload_args)
        autoload_ = parse_autoload_args(*request.autoload_args);
    if (autoload_ && start_autoload())
        return true;

    install_library_message_handler();
    set_language_hooks({
        [](uint8_t language) { write_language_setting(language); },
        [](const std::string& file) {
            const QString name = QString::fromStdString(file);
            if (app_windows().mainform)
                app_windows().mainform->help_file = name;
            if (app_windows().param_form)
                app_windows().param_form->help_file = name;
            // An open help window turns to the other language's file.
            if (app_windows().help_form)
                app_windows().help_form->follow_language(name);
        },
        [](uint8_t language) {
            s5_change_language(language);
            install_qt_translations(language);
            // Qt's print dialogs take their texts when built: new ones in the new language.
            if (Tmainform* main = app_windows().mainform) {
                main->renew_print_dialogs();
                if (app_windows().nestarc_form)
                    app_windows().nestarc_form->use_print_dialog(main->Printtxt_Dialog);
            }
        },
    });

    create_windows();
    Tmainform* main = app_windows().mainform;
    main->mark_language_item();
    if (!acquire_single_instance())
        return false;

    read_language_setting(*main);
    read_environment_settings();
    apply_language();
    if (s.environment_setup_needed)
        app_windows().par_envir_form->show_environment_window(1);

    Tzastavka_form splash(nullptr, options_.splash_tick_ms);
    fit_client_to_children(&splash);
    splash.show_over(main);

    s.startup_in_progress = false;
    main->record_layout_margins();
    main->apply_layout();
    restore_window_geometry(*main);
    main->speed_comboChange();
    main->port_comboChange();
    if (!s.start_file_path.isEmpty())
        main->open_archive_file(s.start_file_path); // a path too long for the library is refused whole
    return true;
}

// An auto-load run creates only the auto-load window: no single-instance check,
// no other window, no setting but the language.
bool tavlar_application::start_autoload() {
    autoload_target_ = options_.make_autoload ? options_.make_autoload() : make_jobs_autoload_target(viewer_session());
    if (!autoload_target_)
        return false;
    if (const auto s = read_viewer_settings(); s && s->langid)
        set_langid(*s->langid == 1 ? lang_english : lang_russian);
    shell().startup_in_progress = false;
    fastload_ = std::make_unique<Tfastload_form>(*autoload_, *autoload_target_);
    fastload_->show();
    return true;
}

// With the setting "history" on, the archive of an unattended run goes into the
// history as well. Nobody is there to answer a box: a failure goes to standard
// error (the job's log) and the run's exit status.
bool tavlar_application::merge_autoload_into_history() {
    const history::saved_merge m = history::merge_saved_archive(autoload_target_->saved_image(), fastload_->file());
    if (m.failure.empty())
        return true;
    std::fprintf(stderr, "tavlar: the archive %s was saved but not merged into the history: %s\n",
                 fastload_->file().c_str(), m.failure.c_str());
    return false;
}

int tavlar_application::run() {
    if (!start())
        return 1;
    if (fastload_) {
        // The outcome is taken when the run reports it, before the window closes.
        int status = 1;
        QObject::connect(fastload_.get(), &Tfastload_form::run_finished, qApp, [this, &status](bool saved) {
            status = saved && merge_autoload_into_history() ? 0 : 1;
            QCoreApplication::quit();
        });
        QApplication::exec();
        return status;
    }
    // Closing the main window ends the program even when the help window is open.
    QObject::connect(app_windows().mainform, &Tmainform::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return QApplication::exec();
}

} // namespace tavlar
