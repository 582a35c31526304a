#pragma once
#include "ui/base/PageEvents.h"

#include <QWidget>
#include <memory>

// A page of the main window's page stack. A page that reacts to events returns its handlers from
// initEventBus(); they are registered once the page is fully built (navigation calls start()) and
// removed after the page's own clean-up, when this base is destroyed.
class BasePage : public QWidget {
    Q_OBJECT
public:
    explicit BasePage(QWidget *parent = nullptr);
    ~BasePage() override;

    // Second construction phase: registers the event map (once). gotoPage calls it.
    void start();
    bool isStarted() const { return bool(m_events); }

protected:
    virtual page_events::EventMap initEventBus() { return {}; }
    // Runs after registration, once: the place for first loads and presenters.
    virtual void onStart() {}
    // Removes the handlers ahead of the base's destruction, for a page whose clean-up sends
    // events it listens to.
    void stopEvents() { m_events.reset(); }

private:
    std::unique_ptr<page_events::Registration> m_events;
};
