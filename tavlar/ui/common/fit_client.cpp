/*
 * Enlarges a window or container from the inside out. fit_client_to_children chooses by type: a
 * tab widget is measured through its pages, a main window through its central widget and menu bar,
 * others through their own children. children_extent calls back into it for nested containers, so
 * these have their new size before the parent is measured.
 */
#include "ui/common/fit_client.h"

#include <QGroupBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace tavlar {
namespace {

bool is_container(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w))
        return true;
    // The class name must match exactly: a subclass of QWidget or QFrame is measured as it stands,
    // and its children are not visited.
    const char* cls = w->metaObject()->className();
    return qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0;
}

// Smallest size that holds every child of w with a 2-pixel edge.
QSize children_extent(QWidget* w) {
    QSize need(0, 0);
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        // A child that is a window of its own has its own place on the screen and takes no room
        // here.
        if (!child || child->isWindow())
            continue;
        if (is_container(child))
            fit_client_to_children(child);
        // Hidden children count too. A child at x 10 with width 100 asks for 112.
        need = need.expandedTo(QSize(child->x() + child->width() + 2, child->y() + child->height() + 2));
    }
    return need;
}

void fit_tabs(QTabWidget* tabs) {
    QSize need(0, 0);
    for (int i = 0; i < tabs->count(); ++i)
        need = need.expandedTo(children_extent(tabs->widget(i)));
    // The pages sit below the tab bar inside a frame of a few pixels.
    const int frame = 4;
    QSize outer(need.width() + frame, need.height() + tabs->tabBar()->sizeHint().height() + frame);
    tabs->resize(tabs->size().expandedTo(outer));
}

} // namespace

void fit_client_to_children(QWidget* control) {
    if (!control)
        return;
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        fit_tabs(tabs);
        return;
    }
    if (auto* main = qobject_cast<QMainWindow*>(control)) {
        QWidget* client = main->centralWidget();
        if (!client)
            return;
        // The present size is the lower limit, as it is for the window below.
        QSize need = children_extent(client).expandedTo(client->size());
        const int menu = main->menuBar() ? main->menuBar()->sizeHint().height() : 0;
        main->resize(main->size().expandedTo(QSize(need.width(), need.height() + menu)));
        client->resize(need);
        return;
    }
    control->resize(control->size().expandedTo(children_extent(control)));
}

} // namespace tavlar
