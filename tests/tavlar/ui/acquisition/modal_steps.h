// Steps of a modal_script for the acquisition windows.
#pragma once

#include "ui/acquisition/prib_prop_form.h"
#include "gui_support.h"

#include <QDialog>
#include <QInputDialog>
#include <QtTest>

namespace test {

// Types a text into the next input box and confirms it.
inline modal_script::step type_into_input(QString text) {
    return [text](QWidget* w) {
        auto* ask = qobject_cast<QInputDialog*>(w);
        if (!ask)
            return false;
        ask->setTextValue(text);
        ask->accept();
        return true;
    };
}

// A failed check inside a step closes the window, so the test ends instead of hanging.
inline void close_after_failure(QWidget* w) {
    if (QTest::currentTestFailed())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
}

// Runs a step on the properties window when it shows.
inline modal_script::step on_properties(std::function<void(tavlar::Tprib_prop_form*)> act) {
    return [act](QWidget* w) {
        auto* p = qobject_cast<tavlar::Tprib_prop_form*>(w);
        if (!p)
            return false;
        act(p);
        close_after_failure(p);
        return true;
    };
}

// Runs a step when a given window is the modal one.
inline modal_script::step when(QWidget* expected, std::function<void()> act) {
    return [expected, act](QWidget* w) {
        if (w != expected)
            return false;
        act();
        close_after_failure(w);
        return true;
    };
}

} // namespace test
