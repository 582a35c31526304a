#pragma once
#include <QHBoxLayout>
#include <QMargins>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace base {

// The scrolling body of a form page: a frameless scroll area whose body centres one column of at
// most 720 px (wide windows keep the form readable).
struct CentredForm {
    QScrollArea *scroll = nullptr;
    QWidget *outer = nullptr; // the scroll area's widget
    QWidget *body = nullptr;  // the column
    QVBoxLayout *form = nullptr;
};

// `margins` lie around the column; the caller adds `scroll` to the page.
inline CentredForm buildCentredForm(QWidget *page, const QMargins &margins, bool horizontalBarOff = true)
{
    CentredForm f;
    f.scroll = new QScrollArea(page);
    f.scroll->setFrameShape(QFrame::NoFrame);
    f.scroll->setWidgetResizable(true);
    if (horizontalBarOff)
        f.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.outer = new QWidget;
    f.outer->setObjectName(QStringLiteral("kitScrollBody"));
    auto *center = new QHBoxLayout(f.outer);
    center->setContentsMargins(margins);
    f.body = new QWidget;
    f.body->setMaximumWidth(720);
    f.form = new QVBoxLayout(f.body);
    f.form->setContentsMargins(0, 0, 0, 0);
    f.form->setSpacing(0);
    center->addWidget(f.body);
    f.scroll->setWidget(f.outer);
    return f;
}

} // namespace base
