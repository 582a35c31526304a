#pragma once
#include <QObject>
#include <QPointer>
#include <type_traits>

// The contract of a page state that a presenter calls back (onGetData, onGetList, ...).
class IView {
public:
    virtual ~IView() = default;
};

// The base of every presenter: it holds the view it serves. The page sets the view right after
// making the presenter. A view that is a QObject is watched, so a page that is gone is never
// called: presenters ask view() (null then) before each callback.
template<typename V>
class IPresenter {
    static_assert(std::is_base_of_v<IView, V>, "the view type must derive from IView");

public:
    virtual ~IPresenter() = default;

    void setView(V *view)
    {
        _view = view;
        _viewObject = dynamic_cast<QObject *>(view);
        _watched = _viewObject != nullptr;
    }
    // The view, or null when it was never set or its object has been destroyed.
    V *view() const
    {
        if (_watched && !_viewObject)
            return nullptr;
        return _view;
    }
    bool hasView() const { return view() != nullptr; }

private:
    V *_view = nullptr;
    QPointer<QObject> _viewObject;
    bool _watched = false;
};
