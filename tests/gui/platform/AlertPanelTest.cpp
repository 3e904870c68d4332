/*
 * Checks the two alert panels: the exact geometry of their buttons, icon and message, the number
 * runModal returns, the link text and the help button. Geometry tests build a panel and read its
 * widgets without showing it. Tests that need a running dialog first register a step with
 * whenShown and then call runModal, which blocks until that step, run from inside the modal loop,
 * presses a button. A slot ending in _data fills the table for the slot of the same name, which Qt
 * Test runs once per row.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "tests/gui/platform/PlatformTests.h"
#include "platform/QNAlertPanel.h"
#include "platform/VellumAlertPanel.h"

namespace {

using Title = std::optional<QString>;

// Runs `step` once the dialog is shown modally (from inside its modal loop).
void whenShown(QDialog* dialog, const std::function<void()>& step)
{
    // Owned by the dialog, so the timer goes with it even if the dialog is never shown and the
    // step never runs.
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, dialog, [timer, dialog, step] {
        // A tick can come before the dialog is up or while another modal window is in front; it is
        // then skipped and the next one looks again.
        if (dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
            // Stopped before the step: a step that processes events would otherwise be started
            // again by the next tick.
            timer->stop();
            step();
        }
    });
    timer->start(10);
}

} // namespace

// Receives the addresses the panels open in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by name through the meta-object, so it has to stay invokable and
    // take one QUrl.
    void open(const QUrl& url) { opened << url; }
};

class AlertPanelTest : public QObject {
    Q_OBJECT
private slots:
    void qnPanelLaysOutButtonsRightToLeft_data()
    {
        QTest::addColumn<Title>("b1");
        QTest::addColumn<Title>("b2");
        QTest::addColumn<Title>("b3");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("lefts"); // of buttons 1..3 from the left edge, -1 absent
        QTest::addColumn<QList<int>>("widths");
        // The first button ends 20 from the right edge and the next one touches it: 450 - 20 - 100
        // = 330 for OK, then 330 - 103 = 227 for the six-byte Cancel.
        QTest::newRow("OK and Cancel fit the minimum width")
            << Title("OK") << Title("Cancel") << Title() << 450 << QList<int>{330, 227, -1} << QList<int>{100, 103, 0};
        // Five bytes fit the minimum width of 100 and each further one adds 3: 100 + 5 * 3 = 115,
        // so the left edge is 450 - 20 - 115 = 315.
        QTest::newRow("a ten-byte title is 115 wide")
            << Title("0123456789") << Title() << Title() << 450 << QList<int>{315, -1, -1} << QList<int>{115, 0, 0};
        // Forty bytes give 100 + 35 * 3 = 205 per button. Three of them plus 65 make 680, more
        // than the minimum of 450, so the window grows to that; the left edges are 455, 250 and
        // 45.
        QTest::newRow("wide buttons widen the window")
            << Title(QString(40, 'a')) << Title(QString(40, 'b')) << Title(QString(40, 'c')) << 3 * 205 + 65
            << QList<int>{3 * 205 + 65 - 205 - 20, 3 * 205 + 65 - 410 - 20, 3 * 205 + 65 - 615 - 20}
            << QList<int>{205, 205, 205};
        QTest::newRow("five bytes of UTF-8, two characters")
            << Title(QString::fromUtf8("\xc3\xa9\xe3\x81\x82")) << Title() << Title() << 450 << QList<int>{330, -1, -1}
            << QList<int>{100, 0, 0};
        // Also two characters, but of three bytes each: the sixth byte adds 3 to the width, which
        // shows that bytes count and not characters.
        QTest::newRow("six bytes of UTF-8, two characters")
            << Title(QString::fromUtf8("\xe3\x81\x82\xe3\x81\x84")) << Title() << Title() << 450
            << QList<int>{450 - 103 - 20, -1, -1} << QList<int>{103, 0, 0};
    }
    void qnPanelLaysOutButtonsRightToLeft()
    {
        // QFETCH finds the column by the variable's name, so names and types here must match the
        // addColumn calls.
        QFETCH(Title, b1);
        QFETCH(Title, b2);
        QFETCH(Title, b3);
        QFETCH(int, width);
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, widths);
        std::unique_ptr<QNAlertPanel> panel(QNAlertPanel::alertWithMessageText("Title", "Message", b1, b2, b3));
        QCOMPARE(panel->width(), width);
        QCOMPARE(panel->height(), 130);
        QCOMPARE(panel->windowTitle(), QStringLiteral("Title"));
        const QPushButton* buttons[] = {panel->button1(), panel->button2(), panel->button3()};
        for (int n = 0; n < 3; ++n) {
            // For a title that was not given the panel must hold a null pointer, not a hidden
            // button.
            if (lefts[n] < 0) {
                QVERIFY(!buttons[n]);
                continue;
            }
            QVERIFY(buttons[n]);
            // Buttons are 50 high with their lower edge 5 points above the window's.
            QCOMPARE(buttons[n]->geometry(), QRect(lefts[n], 130 - 55, widths[n], 50));
        }
        // At a width of 450 the message is 325 wide, which leaves the same 20 free on the right as
        // the buttons do.
        QCOMPARE(panel->messageView()->geometry(), QRect(105, 130 - 110, width - 125, 50));
        QCOMPARE(panel->iconView()->geometry(), QRect(20, 130 - 120, 65, 65));
        QVERIFY(panel->messageView()->isReadOnly());
        QCOMPARE(panel->messageView()->toPlainText(), QStringLiteral("Message"));
    }

    void buttonWidthFollowsTheUtf8Length_data()
    {
        QTest::addColumn<Title>("title");
        QTest::addColumn<int>("width");
        // An absent title takes no room, while an empty one still makes a button of the minimum
        // width.
        QTest::newRow("absent") << Title() << 0;
        QTest::newRow("empty") << Title("") << 100;
        QTest::newRow("five bytes") << Title("Abcde") << 100;
        QTest::newRow("six bytes") << Title("Abcdef") << 103;
        QTest::newRow("ten bytes") << Title("Abcdefghij") << 115;
    }
    void buttonWidthFollowsTheUtf8Length()
    {
        QFETCH(Title, title);
        QFETCH(int, width);
        QCOMPARE(QNAlertPanel::buttonWidth(title), width);
    }

    void runModalAnswersTheButtonPressed_data()
    {
        QTest::addColumn<int>("press"); // 0 closes the window instead
        QTest::newRow("button 1") << 1;
        QTest::newRow("button 2") << 2;
        QTest::newRow("button 3") << 3;
        QTest::newRow("closed otherwise") << 0;
    }
    void runModalAnswersTheButtonPressed()
    {
        QFETCH(int, press);
        std::unique_ptr<QNAlertPanel> panel(
            QNAlertPanel::alertWithMessageText("T", "M", QString("One"), QString("Two"), QString("Three")));
        // Has to be registered before runModal, which does not return until the step has answered
        // the panel.
        whenShown(panel.get(), [&] {
            QPushButton* buttons[] = {panel->button1(), panel->button2(), panel->button3()};
            if (press == 0)
                panel->reject();
            else
                buttons[press - 1]->click();
        });
        QCOMPARE(panel->runModal(), press);
        QVERIFY(!panel->isVisible());
    }

    void vellumPanelSizeAndLayout_data()
    {
        QTest::addColumn<int>("requestedWidth");
        QTest::addColumn<int>("requestedHeight");
        QTest::addColumn<Title>("b3");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("message");
        QTest::addColumn<int>("iconTop");
        // Both sides are raised to the minimum of 450 x 130. The message is the window less 125
        // across and 80 down, here 325 x 50, and the icon top is 20, level with it.
        QTest::newRow("request below the minimum")
            << 300 << 100 << Title() << QSize(450, 130) << QRect(105, 20, 325, 50) << 130 - 45 - 65;
        QTest::newRow("network alert 500 x 250")
            << 500 << 250 << Title() << QSize(500, 250) << QRect(105, 20, 375, 170) << 250 - 165 - 65;
        // The title "help" puts a button in the top right corner instead of a third one at the
        // bottom. To clear it the message starts at 41 instead of 20 and is 354 instead of 375
        // wide, 21 less; its lower edge stays at 190 and the icon moves down with its top.
        QTest::newRow("with the help button")
            << 500 << 250 << Title("help") << QSize(500, 250) << QRect(105, 250 - 60 - 149, 354, 149) << 250 - 144 - 65;
        // A hundred bytes give 100 + 95 * 3 = 385. With 100 and 103 for the other buttons and 65
        // around them the window needs 653, so the width grows while the requested height of 150
        // is kept.
        QTest::newRow("buttons wider than the request")
            << 450 << 150 << Title(QString(100, 'x')) << QSize(100 + 103 + 385 + 65, 150)
            << QRect(105, 20, 100 + 103 + 385 + 65 - 125, 70) << 150 - 65 - 65;
    }
    void vellumPanelSizeAndLayout()
    {
        QFETCH(int, requestedWidth);
        QFETCH(int, requestedHeight);
        QFETCH(Title, b3);
        QFETCH(QSize, size);
        QFETCH(QRect, message);
        QFETCH(int, iconTop);
        std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
            "Vellum", "Text", requestedWidth, requestedHeight, QString("OK"), QString("Cancel"), b3));
        QCOMPARE(panel->size(), size);
        const int w = size.width(), h = size.height();
        QCOMPARE(panel->button1()->geometry(), QRect(w - 120, h - 55, 100, 50));
        QCOMPARE(panel->button2()->geometry(), QRect(w - 120 - 103, h - 55, 103, 50));
        if (b3 == Title("help")) {
            QVERIFY(!panel->button3());
            QVERIFY(panel->helpButton());
            QVERIFY(panel->helpButton()->text().isEmpty() || panel->helpButton()->text() == "?");
            QCOMPARE(panel->helpButton()->geometry(), QRect(w - 30, 8, 21, 22));
        } else if (b3) {
            QVERIFY(!panel->helpButton());
            // The width function is checked against fixed numbers in its own test, so this branch
            // is about the position left of button 2.
            const int w3 = QNAlertPanel::buttonWidth(b3);
            QCOMPARE(panel->button3()->geometry(), QRect(w - 120 - 103 - w3, h - 55, w3, 50));
        }
        QCOMPARE(panel->messageView()->geometry(), message);
        QCOMPARE(panel->iconView()->geometry(), QRect(20, iconTop, 65, 65));
    }

    void linkTextFollowsTheMessage()
    {
        std::unique_ptr<VellumAlertPanel> panel(
            VellumAlertPanel::alertWithMessageText("T", "New version. ", 450, 150, QString("OK"), std::nullopt,
                                                   std::nullopt, QString("https://example.test/notes?a=1&b=2")));
        // The link follows the message with nothing put in between; the space comes from the end
        // of the message itself.
        QCOMPARE(panel->messageView()->toPlainText(),
                 QStringLiteral("New version. https://example.test/notes?a=1&b=2"));
        // The ampersand is escaped in the HTML only; the plain text above keeps it as given.
        QVERIFY(panel->messageView()->toHtml().contains("href=\"https://example.test/notes?a=1&amp;b=2\""));
        QVERIFY(panel->messageView()->isReadOnly());

        // Link text that is no address is shown literally: its tags appear as characters and no
        // anchor is made.
        std::unique_ptr<VellumAlertPanel> plain(VellumAlertPanel::alertWithMessageText(
            "T", "Message ", 450, 150, QString("OK"), std::nullopt, std::nullopt, QString("<b>not a link</b>")));
        QCOMPARE(plain->messageView()->toPlainText(), QStringLiteral("Message <b>not a link</b>"));
        QVERIFY(!plain->messageView()->toHtml().contains("href"));
    }

    void helpButtonOpensTheHelpPageAndKeepsThePanelOpen()
    {
        UrlCatcher catcher;
        // From here on https addresses go to the catcher, so the click below starts no browser.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        std::unique_ptr<VellumAlertPanel> panel(VellumAlertPanel::alertWithMessageText(
            "T", "M", 450, 150, QString("OK"), QString("Cancel"), QString("help")));
        panel->setHelpID(7);
        bool visibleAfterHelp = false;
        whenShown(panel.get(), [&] {
            panel->helpButton()->click();
            // Read before button 2 ends the loop. It starts out false, so a step that never ran
            // fails the test as well.
            visibleAfterHelp = panel->isVisible();
            panel->button2()->click();
        });
        QCOMPARE(panel->runModal(), 2);
        // The handler is registered for the whole process, so it is taken back before the checks
        // that follow, each of which leaves the test when it fails.
        QDesktopServices::unsetUrlHandler("https");
        QVERIFY(visibleAfterHelp);
        QCOMPARE(catcher.opened.size(), 1);
        const QUrl url = catcher.opened.front();
        QCOMPARE(url.toString(), panel->helpAddress());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("help_id"), QStringLiteral("7"));
        // The version is spelled out, so this line has to change together with the one the help
        // address carries.
        QCOMPARE(query.queryItemValue("ver"), QStringLiteral("0.90.0"));
    }
};

int runAlertPanelTest(int argc, char** argv)
{
    AlertPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AlertPanelTest.moc"
