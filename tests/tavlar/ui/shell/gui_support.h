// Helpers of the shell's window tests: a private settings folder and runtime
// folder per test, an installed settings key, and a script that answers the
// modal windows the program opens, one after another.
#pragma once

#include "base/settings_store.h"
#include "ui/common/shell_state.h"
#include "ui/shell/startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

namespace test {

// A fresh settings folder, runtime folder, home and program folder.
class sandbox {
  public:
    sandbox() {
        qputenv("SUREL_CONFIG_DIR", QDir(dir.path()).filePath(QStringLiteral("config")).toUtf8());
        qputenv("HOME", home().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(home()).filePath(QStringLiteral(".config")).toUtf8());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime().toUtf8());
        QDir().mkpath(program());
        QDir().mkpath(QDir(home()).filePath(QStringLiteral("Documents")));
    }
    QString home() const { return QDir(dir.path()).filePath(QStringLiteral("home")); }
    QString runtime() const { return QDir(dir.path()).filePath(QStringLiteral("run")); }
    QString program() const { return QDir(dir.path()).filePath(QStringLiteral("bin")) + QLatin1Char('/'); }
    QString documents() const { return QDir(home()).filePath(QStringLiteral("Documents")) + QLatin1Char('/'); }

    // Creates the settings key as an installation does, with the values given.
    tavlar::settings::reg_key install(bool setup_done = true, int langid = 0) const {
        auto key = tavlar::settings::reg_key::open(tavlar::settings::hive::local_machine,
                                                   tavlar::settings::settings_key, true);
        key->write_string("Version", "3.3");
        key->write_integer("langid", langid);
        if (setup_done)
            key->write_integer("nastr_needed", 0);
        return *key;
    }
    std::optional<tavlar::settings::reg_key> key() const {
        return tavlar::settings::reg_key::open(tavlar::settings::hive::local_machine,
                                               tavlar::settings::settings_key);
    }

    // Options of a quick start: splash ticks of 1 ms, lock in the runtime folder.
    tavlar::startup_options options(QStringList arguments = {}) const {
        tavlar::startup_options o;
        o.arguments = std::move(arguments);
        o.program_folder = program();
        o.lock_folder = runtime();
        o.splash_tick_ms = 1;
        return o;
    }

    QTemporaryDir dir;
};

// What a modal window looked like when the script answered it.
struct seen_modal {
    QString class_name;
    QString object_name;
    QString title;
    QString text; // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers modal windows in order. Each step gets the modal widget; a step
// returns false to say the widget is not the one it waits for (then it is
// left alone and looked at again).
class modal_script {
  public:
    using step = std::function<bool(QWidget*)>;
    modal_script() { schedule(); }
    modal_script& then(step s) {
        steps_.push_back(std::move(s));
        return *this;
    }
    // Presses a button of the next message box.
    modal_script& press(QMessageBox::StandardButton button) {
        return then([button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->reject(); // the test sees the wrong box in seen()
            return true;
        });
    }
    // Rejects the next dialog of any kind.
    modal_script& reject() {
        return then([](QWidget* w) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d)
                return false;
            d->reject();
            return true;
        });
    }
    bool done() const { return steps_.empty(); }
    const std::vector<seen_modal>& seen() const { return seen_; }

  private:
    // Each poll schedules the next one first, so polling goes on inside the
    // nested event loop of a window that a step opens.
    void schedule() { QTimer::singleShot(5, &context_, [this] { poll(); }); }
    void poll() {
        schedule();
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == handled_ || steps_.empty())
            return;
        seen_modal s{QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->windowTitle(), {}};
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            s.text = box->text();
            s.icon = box->icon();
        }
        // Taken off before it runs: a step may open the window the next step answers.
        step current = std::move(steps_.front());
        steps_.pop_front();
        const size_t at = seen_.size();
        seen_.push_back(s);
        QPointer<QWidget> previous = handled_;
        handled_ = w;
        if (!current(w)) {
            seen_.erase(seen_.begin() + long(at));
            handled_ = previous;
            steps_.push_front(std::move(current));
        }
    }
    QObject context_;
    std::deque<step> steps_;
    std::vector<seen_modal> seen_;
    QPointer<QWidget> handled_;
};

// Answers the next file dialog with a path typed into its name field, as a
// user does (no race with the folder listing); a name_filter >= 0 first picks
// that file type.
inline modal_script::step pick_file(const QString& path, int name_filter = -1) {
    return [path, name_filter](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        auto* name = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return false;
        if (name_filter >= 0)
            d->selectNameFilter(d->nameFilters().at(name_filter));
        name->setText(path);
        QMetaObject::invokeMethod(d, "accept");
        return true;
    };
}

// True when a text holds a Cyrillic letter.
inline bool has_cyrillic(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The program started in a sandbox of its own, and its main window.
struct program_window {
    sandbox box;
    std::unique_ptr<tavlar::tavlar_application> program;
    tavlar::Tmainform* main = nullptr;

    program_window() {
        box.install();
        program = std::make_unique<tavlar::tavlar_application>(box.options());
        if (!program->start())
            throw std::runtime_error("the program did not start");
        main = tavlar::app_windows().mainform;
    }
    tavlar::archive_document& doc() { return program->document(); }
};

} // namespace test
