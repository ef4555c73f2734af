// Value-bound choice lists: value setter, change rule and language refresh.
#include "ui/common/lang_updators.h"
#include "ui/common/vistodta.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tavlar;

class EnumListTest : public QObject {
    Q_OBJECT

    struct fixture {
        QWidget window;
        tenumcombo* combo = new tenumcombo(&window);
        QPushButton* ok = new QPushButton(QStringLiteral("OK"), &window);
        QLineEdit* other = new QLineEdit(&window);
        int calls = 0;
        tenumcomboinf* binding = nullptr;
        explicit fixture(std::vector<int32_t> ids, int initial = 0) {
            combo->setGeometry(0, 0, 300, 22);
            ok->setGeometry(0, 30, 80, 25);
            other->setGeometry(0, 60, 80, 22);
            binding = new tenumcomboinf(combo, std::make_unique<tenumsvals_langed>(std::move(ids)), initial, ok,
                                        [](void* user) { ++*static_cast<int*>(user); }, &calls);
            register_updater(std::make_unique<tvisdat_updator>(binding));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        ~fixture() { updater_list().clear(); }
        // Replaces the list text key by key (QTest's key clicks carry Latin-1 only).
        void type(const QString& text) {
            combo->setFocus();
            combo->lineEdit()->selectAll();
            for (QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(combo->lineEdit(), &press);
            }
        }
        // Types a text into the list and leaves it with the focus moving elsewhere.
        void type_and_leave(const QString& text) {
            combo->setFocus();
            type(text);
            other->setFocus();
        }
    };

  private slots:
    void init() { set_langid(lang_russian); }

    void value_setter_maps_out_of_range_to_the_first_item() {
        fixture f({1413, 1414, 1415}, 1);
        QCOMPARE(f.binding->get_value(), 1);
        QCOMPARE(f.combo->currentText(), QStringLiteral("суточный отчет за заданный месяц"));
        f.binding->set_value(2);
        QCOMPARE(f.combo->currentText(), QStringLiteral("часовой отчет за заданные сутки"));
        f.binding->set_value(3); // not above the count: the setter turns it into 0
        QCOMPARE(f.binding->get_value(), 0);
        QCOMPARE(f.combo->currentText(), QStringLiteral("отчет за заданный период"));
        f.binding->set_value(2);
        f.binding->set_value(-1); // ignored
        f.binding->set_value(4);  // above the count: ignored
        QCOMPARE(f.binding->get_value(), 2);
        QCOMPARE(f.calls, 0); // setting in code is no user change
    }

    void typed_text_that_is_no_item_restores_the_value() {
        fixture f({1407, 1408});
        f.type_and_leave(QStringLiteral("что-то другое"));
        QCOMPARE(f.binding->get_value(), 0);
        QCOMPARE(f.combo->currentText(), QStringLiteral("двоичный файл архива"));
        QCOMPARE(f.calls, 0);

        // An item's text typed exactly selects it and calls back once.
        f.type_and_leave(QStringLiteral("отчет в формате MS Excel"));
        QCOMPARE(f.binding->get_value(), 1);
        QCOMPARE(f.calls, 1);
        // Comparison is case-sensitive.
        f.type_and_leave(QStringLiteral("ДВОИЧНЫЙ ФАЙЛ АРХИВА"));
        QCOMPARE(f.binding->get_value(), 1);
        QCOMPARE(f.combo->currentText(), QStringLiteral("отчет в формате MS Excel"));
        QCOMPARE(f.calls, 1);
    }

    void picking_an_item_and_enter_move_on() {
        fixture f({1413, 1414, 1415});
        f.type(QStringLiteral("часовой отчет за заданные сутки"));
        QTest::keyClick(f.combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.binding->get_value(), 2);
        QCOMPARE(f.calls, 1);
        QVERIFY(f.ok->hasFocus()); // Enter hands the focus to the exit control
        QCOMPARE(f.combo->count(), 3); // typed text never becomes an item

        emit f.combo->activated(0); // a pick from the drop-down
        f.combo->setCurrentIndex(0);
        f.combo->apply_shown_text();
        QCOMPARE(f.binding->get_value(), 0);
        QCOMPARE(f.calls, 2);
    }

    void equal_items_take_the_last() {
        fixture f({1505, 1612, 1401}); // "за", "за", "Отмена"
        f.type_and_leave(QStringLiteral("за"));
        QCOMPARE(f.binding->get_value(), 1);
        QCOMPARE(f.calls, 1);
    }

    void language_switch_rewrites_items_and_keeps_the_value() {
        fixture f({1411, 1412}, 1);
        set_langid(lang_english);
        apply_language();
        QCOMPARE(f.combo->itemText(0), QStringLiteral("standard report (by template)"));
        QCOMPARE(f.combo->currentText(), QStringLiteral("report of type \"Belarus\""));
        QCOMPARE(f.binding->get_value(), 1);
        QCOMPARE(f.calls, 0);
        set_langid(lang_russian);
        apply_language();
        QCOMPARE(f.combo->currentText(), QStringLiteral("отчет типа \"Беларусь\""));
        QCOMPARE(f.calls, 0);
    }
};

QTEST_MAIN(EnumListTest)
#include "enum_list_qtest.moc"
