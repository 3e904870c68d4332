// Every title of the library window and of its built-in display speaks the user's language: run
// in Japanese, no menu, menu item, toolbar item, button or tooltip is left in English.
#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>
#include <QtTest>

#include "platform/Toolbar.h"
#include "platform/ToolbarItem.h"
#include "tests/gui/viewer/ViewerFixture.h"
#include "tests/support/ScopedEnv.h"
#include "window/ContentsCommands.h"

namespace {

// Words that stay as they are in every language: names, abbreviations and the keys' own names.
const QStringList kKeptWords = {"Vellum", "Web", "PDF", "OK", "URL", "Ctrl", "Shift", "Alt", "Enter", "Esc"};
// Qt's own controls inside its widgets (a tab bar's scroll buttons, a dock's title buttons):
// their names come with Qt's translations, not with the application's strings tables.
const QStringList kQtControls = {"ScrollLeftButton", "ScrollRightButton", "qt_dockwidget_floatbutton",
                                 "qt_dockwidget_closebutton"};

// Whether a title still reads as English: a word of Latin letters that is not a kept one.
bool isEnglish(QString title)
{
    title.remove('&');
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto match = word.globalMatch(title); match.hasNext();)
        if (!kKeptWords.contains(match.next().captured()))
            return true;
    return false;
}

struct Titles {
    QStringList english;

    void check(const QString& where, const QString& title)
    {
        if (isEnglish(title))
            english << where + ": \"" + title + "\"";
    }
    void walk(QMenu* menu, const QString& where)
    {
        emit menu->aboutToShow(); // menus that fill themselves when opened
        check(where, menu->title());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            check(where + " > item", action->text());
            check(where + " > tooltip", action->toolTip() == action->text() ? QString() : action->toolTip());
            if (action->menu())
                walk(action->menu(), where + " > " + action->text());
        }
    }
    // The menu bar, the toolbar's items, every button and tooltip of the window.
    void walkWindow(MyWindowController& window, const QString& mode)
    {
        QMainWindow* main = window.window();
        check(mode + " window title", main->windowTitle());
        for (QAction* action : main->menuBar()->actions())
            if (action->menu())
                walk(action->menu(), mode + " menu " + action->text());
        walk(window.contentsCommands()->contextMenu(), mode + " context menu");
        for (ToolbarItem* item : window.toolbar()->items()) {
            check(mode + " toolbar " + item->itemIdentifier(), item->label());
            check(mode + " toolbar tooltip " + item->itemIdentifier(), item->toolTip());
        }
        for (QAbstractButton* button : main->findChildren<QAbstractButton*>()) {
            if (kQtControls.contains(button->objectName()))
                continue;
            check(mode + " button " + button->objectName(), button->text());
            check(mode + " button tooltip " + button->objectName(), button->toolTip());
        }
        for (QWidget* widget : main->findChildren<QWidget*>()) {
            if (kQtControls.contains(widget->objectName()))
                continue;
            check(mode + " tooltip " + widget->objectName(), widget->toolTip());
            check(mode + " accessible name " + widget->objectName(), widget->accessibleName());
        }
    }
};

} // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void theTestFindsEnglish_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("english");
        QTest::newRow("menu") << "Library" << true;
        QTest::newRow("mnemonic") << "&View" << true;
        QTest::newRow("Japanese") << "ライブラリ" << false;
        QTest::newRow("product name") << "Vellum デスクトップ について" << false;
        QTest::newRow("kept word") << "Webライブラリと同期" << false;
        QTest::newRow("key name") << "Enter キーを押してください (Ctrl+F)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void theTestFindsEnglish()
    {
        QFETCH(QString, title);
        QFETCH(bool, english);
        QCOMPARE(isEnglish(title), english);
    }

    void noTitleIsLeftInEnglishInJapanese()
    {
        const ScopedEnv language("LANGUAGE", "ja");
        Viewer v;
        v.window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(v.window.window()));
        Titles titles;
        titles.walkWindow(v.window, "library");
        v.openBuiltIn(v.pdf("one.pdf"));
        titles.walkWindow(v.window, "display");
        QVERIFY2(titles.english.isEmpty(), qPrintable(titles.english.join('\n')));
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "WindowLanguageTest.moc"
