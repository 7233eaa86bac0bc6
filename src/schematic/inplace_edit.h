#pragma once
// CInPlaceAttrEdit: a one-line editor laid over a part's attribute text on the
// schematic, in the attribute's font at the pane's scale. Enter, Esc or the focus going
// elsewhere write the text back as one "Text change" undo step when it changed.

#include "platform/draw_context.h"
#include "platform/window.h"

#include <string>

namespace ob7 {

class CCirDraw;
struct CircuitObject;

class CInPlaceAttrEdit : public platform::Window {
public:
    explicit CInPlaceAttrEdit(CCirDraw& view) : view_(view) {}
    // Opens over the part's attribute (its id; made when the part has none yet).
    void Start(CircuitObject& part, int attrId, const platform::Rect& at, const platform::Font& font);
    // Writes the text back and closes; nothing when the editor is not open.
    void Commit();
    bool Active() const { return part_ != nullptr; }
    const std::string& Text() const { return text_; }
    const platform::Font& TextFont() const { return font_; }

    void OnPaint(platform::DrawContext& dc) override;
    void OnKeyDown(const platform::KeyEvent& event) override;
    void OnChar(char32_t ch) override;
    void OnKillFocus() override;

private:
    void Grow();

    CCirDraw& view_;
    CircuitObject* part_ = nullptr;
    int attrId_ = 0;
    std::string text_;
    size_t caret_ = 0;
    platform::Font font_;
    platform::Rect rect_;
    bool committing_ = false;
};

}  // namespace ob7
