#pragma once
#include <QDialog>
#include <QRect>
#include <QString>
#include <array>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// A modal alert built in code: title, message and up to three buttons laid out right to left.
// Sizes are points with the origin at the bottom left, as the layout rules are written; they are
// turned into widget geometry with flipped(). Main thread only.
class QNAlertPanel final : public QDialog {
    Q_OBJECT
public:
    // A button title that is absent means no button.
    static QNAlertPanel* alertWithMessageText(const QString& title, const QString& message,
                                              const std::optional<QString>& button1,
                                              const std::optional<QString>& button2 = std::nullopt,
                                              const std::optional<QString>& button3 = std::nullopt);

    // Runs the panel modally: 1, 2 or 3 for the button pressed, 0 when it ended otherwise.
    int runModal();

    QPushButton* button1() const { return m_buttons[0]; }
    QPushButton* button2() const { return m_buttons[1]; }
    QPushButton* button3() const { return m_buttons[2]; }
    QPlainTextEdit* messageView() const { return m_message; }
    QLabel* iconView() const { return m_icon; }

    // 100 for a title of at most 5 bytes in UTF-8, else 3 x bytes + 85; 0 without a button.
    static int buttonWidth(const std::optional<QString>& title);
    // A rectangle given from the bottom left of a window `windowHeight` high, from its top left.
    static QRect flipped(int x, int y, int width, int height, int windowHeight);
    // The application icon at 65 x 65 (a standard icon when the application has none).
    static QPixmap applicationIcon(const QWidget* widget);

private:
    QNAlertPanel(const QString& title, const QString& message, const std::array<std::optional<QString>, 3>& buttons);

    std::array<QPushButton*, 3> m_buttons{};
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_icon = nullptr;
};
