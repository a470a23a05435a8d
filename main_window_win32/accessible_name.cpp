/*
 * Lets a Win32 control tell a screen reader its own name, description or role. When MSAA asks the
 * control for its client object, NamedProc builds the system's standard accessible object and
 * wraps it in NamedAccessible. The wrapper answers those three properties for the control itself
 * and passes every other call to the system object. Each Give function attaches an OwnTexts on the
 * heap as the subclass data. NamedProc frees that data when the window is destroyed.
 */
#include "main_window_win32/accessible_name.h"

#include <commctrl.h>
#include <oleacc.h>

#include <optional>
#include <utility>

namespace {

// What a control says of itself beyond the system's own words.
struct OwnTexts {
    // With no name, the system's name is given.
    std::optional<std::wstring> name;
    // Called on each query, so the text follows what the control shows at that moment; when it is
    // empty, the system's description is given.
    std::function<std::wstring()> description;
    std::optional<LONG> role;  // for a control the system has no role for (a picture)
};

// The system's accessible object with another name or description;
// everything else is its.
class NamedAccessible final : public IAccessible {
public:
    // The wrapper holds its own reference to the system object and releases it in its destructor.
    NamedAccessible(IAccessible* inner, const OwnTexts& texts) : inner_(inner), texts_(texts) { inner_->AddRef(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Only these interfaces reach the overrides. A query for any other interface is passed on,
        // and its answer is the system's object, not this wrapper.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return inner_->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        // The destructor is private, so the last Release is the only way the object ends.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // Child ids other than CHILDID_SELF, such as the items of a list, keep the system's texts.
        if (!IsSelf(child) || !texts_.name) return inner_->get_accName(child, name);
        return Answer(*texts_.name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        if (!IsSelf(child) || !texts_.description) return inner_->get_accDescription(child, text);
        return Answer(texts_.description(), text);
    }

    // The rest is the system's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return inner_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return inner_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* wrong) override {
        return inner_->Invoke(id, iid, locale, flags, params, result, exception, wrong);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return inner_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return inner_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return inner_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return inner_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        // A role is answered as a VT_I4 variant.
        if (!IsSelf(child) || !texts_.role) return inner_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = *texts_.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return inner_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return inner_->get_accHelp(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return inner_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return inner_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return inner_->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return inner_->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return inner_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return inner_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        return inner_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return inner_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return inner_->accDoDefaultAction(child); }
    // Clients cannot rename the control.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return inner_->put_accValue(child, value);
    }

private:
    ~NamedAccessible() { inner_->Release(); }

    // A child id held in any other variant type counts as a child, not as the control itself.
    static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
    static HRESULT Answer(const std::wstring& text, BSTR* out) {
        *out = SysAllocString(text.c_str());
        // SysAllocString returns null when it cannot allocate.
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    IAccessible* inner_;
    OwnTexts texts_;
    // The creator holds the first reference.
    LONG references_ = 1;
};

LRESULT CALLBACK NamedProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
    // The OwnTexts that SetWindowSubclass was given.
    auto* texts = reinterpret_cast<OwnTexts*>(data);
    // OBJID_CLIENT is negative. Casting to LONG compares only the low 32 bits, however the wider
    // LPARAM carries them.
    if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT) {
        IAccessible* inner = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&inner)))) {
            // The wrapper has taken its own reference, so the creator's reference can be dropped.
            auto* named = new NamedAccessible(inner, *texts);
            inner->Release();
            // LresultFromObject takes the reference the client will use; the wrapper's first
            // reference is dropped next.
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), wparam, named);
            named->Release();
            // Returning here keeps the system's default object from being given in place of the
            // wrapper.
            return result;
        }
    }
    // WM_NCDESTROY is the window's last message. Wrappers still held by clients keep their own
    // copy of the texts, so freeing them here leaves those wrappers whole.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, NamedProc, id);
        delete texts;
    }
    return DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace

void GiveAccessibleName(HWND control, const std::wstring& name) {
    // Name only: the description is an empty function, so the system's description is kept, and
    // there is no role.
    SetWindowSubclass(control, NamedProc, 2, reinterpret_cast<DWORD_PTR>(new OwnTexts{name, {}, std::nullopt}));
}

void GiveAccessibleDescription(HWND control, std::function<std::wstring()> description) {
    SetWindowSubclass(control, NamedProc, 2,
                      reinterpret_cast<DWORD_PTR>(new OwnTexts{std::nullopt, std::move(description), std::nullopt}));
}

void GiveAccessiblePicture(HWND control, const std::wstring& name, std::function<std::wstring()> description) {
    // ROLE_SYSTEM_GRAPHIC makes a screen reader present the control as a picture.
    SetWindowSubclass(control, NamedProc, 2,
                      reinterpret_cast<DWORD_PTR>(new OwnTexts{name, std::move(description), ROLE_SYSTEM_GRAPHIC}));
}
