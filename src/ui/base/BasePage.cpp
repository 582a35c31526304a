/*
 * Gives pages a second construction phase that registers their event handlers before their first
 * loads run.
 */
#include "ui/base/BasePage.h"

BasePage::BasePage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

BasePage::~BasePage() = default;

void BasePage::start()
{
    // The registration doubles as the started flag, so a repeated call does nothing.
    if (m_events)
        return;
    m_events = std::make_unique<page_events::Registration>(initEventBus());
    onStart();
}
