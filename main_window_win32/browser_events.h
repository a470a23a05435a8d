#pragma once

// The browser control's events (DWebBrowserEvents2) as the panel answers
// them, by the rule both windows share (panel_links.h): a new window the
// page asks for never opens in the control, and opens in the default
// browser only when the user clicked for it and it is a web address; the
// panel's own frame follows web addresses only. Tests send it the events
// the control would.

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

class BrowserEvents final : public IDispatch {
public:
    // `open` hands an address to the default browser.
    explicit BrowserEvents(std::function<void(const std::wstring&)> open) : open_(std::move(open)) {}

    // The control's own frame, by COM identity, to tell it from the page's frames.
    void SetTopFrame(IUnknown* top) { top_ = top; }

    // IUnknown. It lives as long as the panel that owns it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

private:
    bool IsTopFrame(IDispatch* frame) const;

    std::function<void(const std::wstring&)> open_;
    IUnknown* top_ = nullptr;
};
