/*
 * Builds the complete light or dark theme as plain values and turns it into the two forms Qt
 * widgets take, a palette and a style sheet. getThemeData() sets the base colours first, then
 * derives the widget colours and text styles from them, so its order matters. palette() and
 * styleSheet() only read the finished theme, and they repeat a few colours that have to agree.
 * Font helpers turn a text style into a QFont, with 0 and an empty family meaning that Qt's
 * default is kept.
 */
#include "ui/theme/Theme.h"

// Mixes each channel by the alpha of c and returns an opaque colour; the alpha of under is
// ignored. For the light theme's scroll handle, red 135 at alpha 110 over 245 gives 135 * 0.431 +
// 245 * 0.569, about 198.
QColor blendOver(const QColor &c, const QColor &under)
{
    const double a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + under.redF() * (1 - a), c.greenF() * a + under.greenF() * (1 - a),
                            c.blueF() * a + under.blueF() * (1 - a));
}

namespace {
// Shared by the whole process and read at each call of the two span helpers. getThemeData() does
// not look at it, so a theme's own styles stay the same when it changes.
bool g_boldText = false;

// Alpha is written on the 0 to 255 scale, like the other channels: 0x803792FA becomes
// rgba(55,146,250,128).
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

// The size is in pixels, not points. A weight of 0 leaves the default font's weight alone; 400 or
// 700 sets it explicitly.
QFont pixelFont(int size, int weight)
{
    QFont f;
    f.setPixelSize(size);
    if (weight > 0)
        f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QFont TextStyle::font() const
{
    QFont f = pixelFont(size, weight);
    // An empty family must not be passed on, so that the application's default family stays in
    // force.
    if (!family.isEmpty())
        f.setFamily(family);
    return f;
}

// Like the two methods below, it returns a changed copy and leaves the original untouched, so
// calls can be chained and a theme's shared styles cannot be altered by accident.
TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle t = *this;
    t.color = c;
    return t;
}

TextStyle TextStyle::withSize(int s) const
{
    TextStyle t = *this;
    t.size = s;
    return t;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle t = *this;
    t.weight = w;
    return t;
}

namespace swatch {
// A level without a case of its own, 500 or 450 for instance, gets the accent colour that the
// themes use as their secondary.
QColor shade(int level)
{
    switch (level) {
    case 50: return argb(0xFFE3F2FD);
    case 100: return argb(0xFFBBDEFB);
    case 200: return argb(0xFF90CAF9);
    case 300: return argb(0xFF64B5F6);
    case 400: return argb(0xFF42A5F5);
    case 600: return argb(0xFF1E88E5);
    case 700: return argb(0xFF1976D2);
    case 800: return argb(0xFF1565C0);
    case 900: return argb(0xFF0D47A1);
    default: return argb(0xFF3792FA);
    }
}
} // namespace swatch

QColor FontConfigs::getTextColorMain(bool dark) { return argb(dark ? 0xFFE0E0E0 : 0xFF101214); }
QColor FontConfigs::getTextColorSubtitle(bool dark) { return argb(dark ? 0xFF9E9E9E : 0xFF494F57); }
QColor FontConfigs::getTextColorCaption(bool dark) { return argb(dark ? 0xFF616161 : 0xFF879099); }
QColor FontConfigs::getDividerColor(bool dark) { return argb(dark ? 0xFF222222 : 0xFFEDF2F5); }
// The 0 follows pixelFont()'s convention: no weight of its own, rather than the thinnest one.
int FontConfigs::getFontWeightForSpan() { return g_boldText ? 700 : 0; }
void FontConfigs::setBoldTextForTest(bool on) { g_boldText = on; }

TextStyle FontConfigs::getTextStyleCaptionForSpan(const Theme &theme)
{
    return g_boldText ? theme.bodySmall.withWeight(700) : theme.bodySmall;
}

QColor FontConfigs::getImageOverlay(const Theme &theme)
{
    // Black in both cases, with the alpha in the top byte: 0x66 is 40% for the dark theme, 0x4D
    // about 30% for the light one.
    return argb(theme.dark ? 0x66000000 : 0x4D000000);
}

// Only -1 selects the dark theme; any other number gives the light one. AppTheme::build() passes
// -1 or 0.
Theme ThemeBuilder::getThemeData(int type)
{
    Theme t;
    const bool dark = type == -1;
    t.dark = dark;
    if (dark) {
        t.primary = argb(0xFF3792FA);
        t.onPrimary = argb(0xFFFFFFFF);
        t.onError = argb(0xFF000000);
        t.background = argb(0xFF000000);
        t.onBackground = argb(0xFFFFFFFF);
        t.surface = argb(0xFF121212);
        t.onSurface = argb(0xFFFFFFFF);
    } else {
        t.primary = argb(0xFFFFFFFF);
        t.onPrimary = argb(0xDD000000);
        t.onError = argb(0xFFFFFFFF);
        t.background = argb(0xFFF5F5F5);
        t.onBackground = argb(0xDD000000);
        t.surface = argb(0xFFFFFFFF);
        t.onSurface = argb(0xDD000000);
    }
    // From here to the variants, the colours are the same in both themes.
    t.secondary = argb(0xFF3792FA);
    t.onSecondary = argb(0xFFFFFFFF);
    t.error = argb(0xFFFF5252);
    t.primaryVariant = argb(0xFFFFFFFF);
    t.secondaryVariant = argb(0xFF0D47A1);

    // Set before the styles, the hint and the disabled colour, which copy these values; a later
    // change to them here would not reach those copies.
    t.textMain = FontConfigs::getTextColorMain(dark);
    t.textSubtitle = FontConfigs::getTextColorSubtitle(dark);
    t.textCaption = FontConfigs::getTextColorCaption(dark);

    t.primaryColor = t.primary;
    t.primaryColorLight = t.primaryVariant.isValid() ? t.primaryVariant : t.primary;
    // A dark dialog is a little lighter than the cards (0x21 against 0x12 in each channel); a
    // light one shares their surface colour.
    t.dialogBackground = dark ? argb(0xFF212121) : t.surface;
    t.cardColor = t.surface;
    t.canvasColor = t.background;
    t.dividerColor = FontConfigs::getDividerColor(dark);
    // Works on a copy, because textCaption itself must stay opaque for the captions and for
    // hintColor below.
    QColor faded = t.textCaption;
    faded.setAlphaF(0.6);
    t.disabledColor = faded;
    t.unselectedWidgetColor = faded;
    t.toggleableActiveColor = t.secondary;
    t.errorColor = t.error;
    t.hintColor = t.textCaption;

    // Linux: the system's default family (the program ships no font of its own).
    t.fontFamily = QString();
    // Reads t.fontFamily at each call, so the family has to be set above the first style.
    auto style = [&](int size, const QColor &c, int w) { return TextStyle{size, c, w, t.fontFamily}; };
    t.titleLarge = style(16, t.textMain, 0);
    t.titleMedium = style(15, t.textMain, 0);
    t.titleSmall = style(15, t.textSubtitle, 400);
    t.bodyLarge = style(15, t.textMain, 0);
    t.bodyMedium = style(15, t.textMain, 0);
    t.bodySmall = style(12, t.textCaption, 0);

    t.appBarBackground = t.primary;
    t.appBarIcon = t.onPrimary;
    // The title must contrast with the bar, which is filled with the primary colour: dark text on
    // white in the light theme, white on the accent in the dark one. toolbarText inherits this
    // colour.
    t.appBarTitle = t.titleLarge.withColor(t.onPrimary);
    t.toolbarText = t.appBarTitle.withWeight(700);

    // Light theme styles its buttons with the accent; the dark theme's defaults come out the same
    // because its primary colour is the accent.
    t.raisedFill = argb(0xFF3792FA);
    t.raisedText = argb(0xFFFFFFFF);
    t.textButtonText = argb(0xFF3792FA);
    t.outlinedText = argb(0xFF3792FA);
    // The one button colour here that differs by theme: half-transparent accent on dark, faint
    // black on light.
    t.outlinedBorder = dark ? argb(0x8A3792FA) : argb(0x1F000000);

    t.inputBorder = argb(0x1F000000);
    t.inputErrorBorder = argb(0xFFFF5252);
    t.cursorColor = argb(0xFF3792FA);
    t.selectionBackground = argb(0x803792FA);
    t.chipBackground = t.surface;
    t.chipSelected = t.primary;
    return t;
}

// setColor() without a group fills the active, inactive and disabled groups alike.
QPalette Theme::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, canvasColor);
    p.setColor(QPalette::WindowText, textMain);
    p.setColor(QPalette::Base, cardColor);
    p.setColor(QPalette::AlternateBase, canvasColor);
    p.setColor(QPalette::Text, textMain);
    p.setColor(QPalette::PlaceholderText, hintColor);
    p.setColor(QPalette::Button, cardColor);
    p.setColor(QPalette::ButtonText, textMain);
    p.setColor(QPalette::BrightText, onError);
    // The highlight is half transparent, so selected text can keep the main text colour on the
    // next line.
    p.setColor(QPalette::Highlight, selectionBackground);
    p.setColor(QPalette::HighlightedText, textMain);
    // The same pair of backgrounds is written into the QToolTip rule of styleSheet(); change both
    // together.
    p.setColor(QPalette::ToolTipBase, dark ? argb(0xFF303030) : argb(0xFF616161));
    p.setColor(QPalette::ToolTipText, argb(0xFFFFFFFF));
    p.setColor(QPalette::Link, secondary);
    p.setColor(QPalette::Mid, dividerColor);
    p.setColor(QPalette::Midlight, dividerColor);
    p.setColor(QPalette::Dark, textCaption);
    p.setColor(QPalette::Light, cardColor);
    p.setColor(QPalette::Shadow, argb(0x40000000));
    // These must come after the general colours above, which would otherwise overwrite the
    // disabled group again.
    p.setColor(QPalette::Disabled, QPalette::Text, disabledColor);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledColor);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledColor);
    return p;
}

// AppTheme::applyTo() sets this on a root widget after the palette, and where a rule names a
// colour it wins over the palette. The rules therefore have to cover states such as disabled
// themselves.
QString Theme::styleSheet() const
{
    // With no family the whole declaration is left out, and the %3 below is replaced by nothing.
    const QString fam = fontFamily.isEmpty() ? QString() : QStringLiteral("font-family:'%1';").arg(fontFamily);
    QString s;
    s += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { background: transparent; border: none; color: %1;"
                        " selection-background-color: %2; font-size: 15px; %3 }\n")
             .arg(rgba(textMain), rgba(selectionBackground), fam);
    // The colour in the rule above would also apply to disabled fields, hiding the palette's
    // disabled text colour, so the state needs its own rule.
    s += QStringLiteral("QLineEdit:disabled { color: %1; }\n").arg(rgba(disabledColor));
    // Reaches the scroll area, and the content widget under its viewport only when that is named
    // kitScrollBody; content with another name keeps its own background.
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#kitScrollBody { background: transparent; border: none; }\n");
    // The handle is one opaque rectangle (the translucent hint over the canvas): Qt splits a tall
    // translucent or rounded fill over its global pool and waits for every part, and a short
    // list's handle is most of the list's height. An idle processor woken late for a part held
    // the window for 15-40 ms.
    const QColor handle =
        blendOver(QColor(hintColor.red(), hintColor.green(), hintColor.blue(), 110), canvasColor);
    // Both handles take the same %1. The minimum of 24 px keeps the handle of a very long list
    // large enough to grab, and the zero-sized line controls remove the arrow buttons.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }\n"
                        "QScrollBar::handle:vertical { background: %1; min-height: 24px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }\n"
                        "QScrollBar::handle:horizontal { background: %1; min-width: 24px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(rgba(handle));
    s += QStringLiteral("QToolTip { color: #ffffff; background: %1; border: none; padding: 4px 8px; border-radius: 4px; }\n")
             .arg(rgba(dark ? argb(0xFF303030) : argb(0xFF616161)));
    // Selected days lie on the accent colour, with black digits in the dark theme and white ones
    // in the light theme.
    s += QStringLiteral("QCalendarWidget QAbstractItemView { background: %1; color: %2; selection-background-color: %3;"
                        " selection-color: %4; outline: 0; font-size: 14px; }\n")
             .arg(rgba(cardColor), rgba(textMain), rgba(secondary), rgba(dark ? argb(0xFF000000) : argb(0xFFFFFFFF)));
    // Needed for the same reason as the disabled line edit: days outside the allowed range would
    // otherwise look like the others.
    s += QStringLiteral("QCalendarWidget QAbstractItemView:disabled { color: %1; }\n").arg(rgba(disabledColor));
    // The navigation bar is matched by the object name Qt gives it inside QCalendarWidget. Its
    // month and year controls are tool buttons and a spin box, so they are styled here to match
    // the cards, and the month button loses its menu arrow.
    s += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }\n"
                        "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; font-size: 15px;"
                        " font-weight: 600; padding: 4px 8px; }\n"
                        "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }\n"
                        "QCalendarWidget QSpinBox { background: %1; color: %2; border: none; }\n")
             .arg(rgba(cardColor), rgba(textMain));
    return s;
}
