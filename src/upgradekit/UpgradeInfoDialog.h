#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

class KitButton;
class QScrollArea;
class QVBoxLayout;

// The three groups of the what's-new sheet, in their order.
enum class ChangeLogGroup { newlog, optlog, fixlog };
QString changeLogGroupName(ChangeLogGroup g); // "ChangeLogGroup.newlog", ...

// The what's-new sheet of the running build: what it adds, improves and fixes, and a link to the
// version history page. A tap on the title row (outside its link) closes the sheet.
class UpgradeInfoDialog : public QWidget {
    Q_OBJECT
public:
    explicit UpgradeInfoDialog(QWidget *parent = nullptr);

    // The lines of this build, by group.
    static QStringList _newLogs();
    static QStringList _optimizeLogs();
    static QStringList _fixLogs();
    static QStringList linesOf(ChangeLogGroup g);
    static QString headingOf(ChangeLogGroup g);
    static QColor colorOf(ChangeLogGroup g);
    // The version history page.
    static QString historyUrl();

    KitButton *historyButton() const { return m_history; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

private:
    QWidget *_buildTitle();
    QWidget *_buildGroup(ChangeLogGroup g);
    QWidget *buildLine(ChangeLogGroup g, const QString &text);
    QScrollArea *m_scroll;
    QWidget *m_body;
    KitButton *m_history = nullptr;
};
