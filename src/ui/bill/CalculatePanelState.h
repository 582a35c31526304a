#pragma once
#include <QString>
#include <functional>
#include <optional>

// The keypad's working text: an amount, an optional "+" or "-" and an optional second amount.
// Cells are pressed by code (0..15, four per row: 1 2 3 backspace, 4 5 6 minus, 7 8 9 plus,
// "再记" 0 separator "保存").
class CalculatePanelState {
public:
    static constexpr int kMaxIntDigits = 8;
    static constexpr int kMaxDecimals = 2;

    enum Code {
        kBackspace = 3,
        kMinus = 7,
        kPlus = 11,
        kSaveAgain = 12,
        kZero = 13,
        kSeparator = 14,
        kSave = 15,
    };

    using SaveCallback = std::function<void(bool again, double value)>;
    using ValueChanged = std::function<void(double value, const QString &text)>;

    CalculatePanelState(SaveCallback onSave, ValueChanged onValueChanged, double initValue = 0);

    // An empty text and a negative result give 0; only one operator counts.
    static double calculateValue(const QString &text);
    // The digit a digit cell stands for.
    static int digitOf(int code) { return code == kZero ? 0 : code - code / 4 + 1; }
    static bool isDigitCode(int code);

    QString expression() const { return m_expression; }
    // Replaces the text without reporting it. The empty-money hint ("0.00") stands for no
    // amount and becomes "0"; the same text typed on the keypad stays what was typed.
    void setValue(const QString &text);

    void onCellTap(int code);
    void onLongPressDelete();
    // A hardware key press (Qt key and the text it typed); true when it was taken as a cell.
    // keypad: the key is on the number pad (its "=" acts as "+").
    bool onKeyboardInput(int key, const QString &text, bool keypad = false, bool pressed = true);
    // The cell a hardware key stands for, or -1.
    static int codeForKey(int key, const QString &text, bool keypad = false);

    bool canSaveAgain() const { return m_canSaveAgain; }
    void setCanSaveAgain(bool on) { m_canSaveAgain = on; }

private:
    bool pressDigit(int d);
    void addOption(const QString &op);
    void report();

    SaveCallback m_onSave;
    ValueChanged m_onValueChanged;
    QString m_expression = QStringLiteral("0");
    std::optional<qint64> m_lastSaveAgainMs;
    bool m_canSaveAgain = true;
};
