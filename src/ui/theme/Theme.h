#pragma once
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// One text style by meaning: pixel size, colour and weight (0 = the toolkit's default weight).
struct TextStyle {
    int size = 15;
    QColor color;
    int weight = 0;
    QString family;

    QFont font() const;
    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(int s) const;
    TextStyle withWeight(int w) const;
};

// A font of the given pixel size (and weight when above 0) for custom painting.
QFont pixelFont(int size, int weight = 0);

// The full look of one brightness: scheme roles, named colours, text roles and component styles.
// Custom-painted widgets read every colour and font from here.
struct Theme {
    bool dark = false;

    // colour scheme roles
    QColor primary, onPrimary, secondary, onSecondary, error, onError, background, onBackground,
        surface, onSurface, primaryVariant, secondaryVariant;

    // named colours of the theme
    QColor primaryColor, primaryColorLight, dialogBackground, cardColor, canvasColor, dividerColor,
        disabledColor, unselectedWidgetColor, toggleableActiveColor, errorColor, hintColor;

    // text colours (outside the theme's roles)
    QColor textMain, textSubtitle, textCaption;

    // text roles
    TextStyle titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall;
    // top bar
    TextStyle appBarTitle, toolbarText;
    QColor appBarBackground, appBarIcon;

    // buttons
    QColor raisedFill, raisedText, textButtonText, outlinedText, outlinedBorder;
    // text fields
    QColor inputBorder, inputErrorBorder;
    // text selection
    QColor cursorColor, selectionBackground;
    // chips
    QColor chipBackground, chipSelected;

    QString fontFamily; // empty: the system's default family

    // The Qt palette matching this theme.
    QPalette palette() const;
    // The one style sheet of this theme (plain Qt widgets inside custom pages).
    QString styleSheet() const;
};

// Blue swatch shared by both themes; shade(500) is the accent 0xFF3792FA.
namespace swatch {
QColor shade(int level);
}

class ThemeBuilder {
public:
    // type -1: the dark theme; any other value: the light theme.
    static Theme getThemeData(int type);
};

class FontConfigs {
public:
    static QColor getTextColorMain(bool dark);
    static QColor getTextColorSubtitle(bool dark);
    static QColor getTextColorCaption(bool dark);
    static QColor getDividerColor(bool dark);
    // 700 when the desktop asks for bold text; 0 (keep the surrounding weight) otherwise.
    // Linux offers no bold-text setting to applications, so this is a switch tests can flip.
    static int getFontWeightForSpan();
    static void setBoldTextForTest(bool on);
    static TextStyle getTextStyleCaptionForSpan(const Theme &theme);
    static QColor getImageOverlay(const Theme &theme);
};

// c drawn over the opaque colour under: the opaque colour that looks the same there.
QColor blendOver(const QColor &c, const QColor &under);

// 0xAARRGGBB literal to QColor.
inline QColor argb(quint32 v) { return QColor::fromRgba(v); }
