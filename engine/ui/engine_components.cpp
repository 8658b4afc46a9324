// Layout fields of the engine's UI components (see docs/layouts.md for the format).
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/component_registry.h"
#include "engine/ui/grid_view.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/list_view.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_library.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// Each read passes the field's current value as the fallback, so a key missing from the layout
// keeps the component's default. GetEnum gives the position of the name in the list, which is cast
// straight to the enum: the lists here and below must stay in the order of the enum's values.
void ReadGraphic(Graphic& g, const PropertyReader& p) {
  g.color = p.GetColor("color", g.color);
  g.raycastTarget = p.GetBool("raycastTarget", g.raycastTarget);
  g.material = static_cast<Material>(p.GetEnum("material", {"Normal", "Grey", "Blur"}, static_cast<int>(g.material)));
}

// Stores the path without looking up the node, so the reference can be resolved later and clones
// stay correct. A missing key leaves the reference untouched, which matters where empty has a
// meaning, as with a button's targetGraphic.
void ReadRef(NodeRef& ref, const PropertyReader& p, std::string_view key) {
  if (p.Has(key)) ref.SetPath(p.GetString(key, ref.path()));
}

// Takes the base type so that the ListView and GridView readers can run it on their own objects
// before reading the fields they add.
void ReadScrollView(ScrollView& s, const PropertyReader& p) {
  ReadRef(s.viewport, p, "viewport");
  ReadRef(s.content, p, "content");
  s.horizontal = p.GetBool("horizontal", s.horizontal);
  s.vertical = p.GetBool("vertical", s.vertical);
  s.movementType = static_cast<ScrollMovement>(
      p.GetEnum("movementType", {"Unrestricted", "Elastic", "Clamped"}, static_cast<int>(s.movementType)));
  s.elasticity = p.GetFloat("elasticity", s.elasticity);
  s.inertia = p.GetBool("inertia", s.inertia);
  s.decelerationRate = p.GetFloat("decelerationRate", s.decelerationRate);
  s.scrollSensitivity = p.GetFloat("scrollSensitivity", s.scrollSensitivity);
}

void ReadImage(Image& img, const PropertyReader& p) {
  ReadGraphic(img, p);
  if (p.Has("sprite")) {
    std::string name = p.GetString("sprite");
    // An empty name counts as no sprite given: there is no library lookup and the image keeps what
    // it has. The name is handed over together with the sprite.
    if (!name.empty()) img.SetSprite(SpriteLibrary::Instance().Get(name), name);
  }
  // "type" names the component itself, so the image's drawing mode is "imageType".
  img.type = static_cast<ImageType>(p.GetEnum("imageType", {"Simple", "Sliced", "Filled"}, static_cast<int>(img.type)));
  img.preserveAspect = p.GetBool("preserveAspect", img.preserveAspect);
  img.fillMethod = static_cast<FillMethod>(
      p.GetEnum("fillMethod", {"Horizontal", "Vertical", "Radial360"}, static_cast<int>(img.fillMethod)));
  // The fill method has to be read first, because the same origin name maps to different numbers:
  // "Top" is 2 for Radial360 but 1 for Vertical, and "Left" is 3 for Radial360 but 0 for
  // Horizontal. Without the key, the existing number is kept whatever the method.
  if (img.fillMethod == FillMethod::Radial360)
    img.fillOrigin = p.GetEnum("fillOrigin", {"Bottom", "Right", "Top", "Left"}, img.fillOrigin);
  else if (img.fillMethod == FillMethod::Vertical)
    img.fillOrigin = p.GetEnum("fillOrigin", {"Bottom", "Top"}, img.fillOrigin);
  else
    img.fillOrigin = p.GetEnum("fillOrigin", {"Left", "Right"}, img.fillOrigin);
  img.fillAmount = p.GetFloat("fillAmount", img.fillAmount);
  img.fillClockwise = p.GetBool("fillClockwise", img.fillClockwise);
  img.fillCenter = p.GetBool("fillCenter", img.fillCenter);
  // All four sides are needed. A list of any other length reports an error against the key and
  // leaves the border as it was.
  if (p.Has("border")) {
    auto b = p.GetFloatList("border");
    if (b.size() == 4)
      img.border = SpriteBorder{b[0], b[1], b[2], b[3]};
    else
      p.Error("border", "expected [left, bottom, right, top]");
  }
  // An action rather than a stored field, so it defaults to false. It comes last, once the sprite
  // and border from the layout are in place.
  if (p.GetBool("setNativeSize", false)) img.SetNativeSize();
}

void ReadText(Text& t, const PropertyReader& p) {
  ReadGraphic(t, p);
  t.text = p.GetString("text", t.text);
  t.fontSize = p.GetFloat("fontSize", t.fontSize);
  t.bold = p.GetBool("bold", t.bold);
  t.italic = p.GetBool("italic", t.italic);
  // The names run row by row, three to a row, so the index splits into both axes. "MiddleRight" is
  // 5: 5 / 3 = 1 gives Middle and 5 % 3 = 2 gives Right. The Has check is needed because the
  // fallback 0 would otherwise force UpperLeft on every text without the key.
  if (p.Has("alignment")) {
    // Upper/Middle/Lower × Left/Center/Right, as one name.
    int a = p.GetEnum("alignment",
                      {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
                       "LowerCenter", "LowerRight"},
                      0);
    t.vAlign = static_cast<VAlign>(a / 3);
    t.hAlign = static_cast<HAlign>(a % 3);
  }
  // Read after the combined name and falling back to what it set, so a separate key overrides one
  // axis: "MiddleRight" with hAlign "Left" ends up middle left.
  t.hAlign = static_cast<HAlign>(p.GetEnum("hAlign", {"Left", "Center", "Right"}, static_cast<int>(t.hAlign)));
  t.vAlign = static_cast<VAlign>(p.GetEnum("vAlign", {"Top", "Middle", "Bottom"}, static_cast<int>(t.vAlign)));
  t.wrap = p.GetBool("wrap", t.wrap);
  t.richText = p.GetBool("richText", t.richText);
  t.lineSpacing = p.GetFloat("lineSpacing", t.lineSpacing);
  t.overflow = static_cast<TextOverflow>(p.GetEnum("overflow", {"Overflow", "Ellipsis"}, static_cast<int>(t.overflow)));
}

// Covers settings only; click listeners are not part of the layout and have to be added in code.
void ReadButton(Button& b, const PropertyReader& p) {
  b.interactable = p.GetBool("interactable", b.interactable);
  b.transition = static_cast<ButtonTransition>(p.GetEnum("transition", {"None", "ColorTint"}, static_cast<int>(b.transition)));
  ReadRef(b.targetGraphic, p, "targetGraphic");
  b.normalColor = p.GetColor("normalColor", b.normalColor);
  b.pressedColor = p.GetColor("pressedColor", b.pressedColor);
  b.disabledColor = p.GetColor("disabledColor", b.disabledColor);
}

void ReadInputField(InputField& f, const PropertyReader& p) {
  f.characterLimit = p.GetInt("characterLimit", f.characterLimit);
  f.contentType = static_cast<InputContentType>(p.GetEnum(
      "contentType", {"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Name", "EmailAddress", "Password"},
      static_cast<int>(f.contentType)));
  f.multiLine = p.GetBool("multiLine", f.multiLine);
  f.interactable = p.GetBool("interactable", f.interactable);
  f.readOnly = p.GetBool("readOnly", f.readOnly);
  f.enterSends = p.GetBool("enterSends", f.enterSends);
  ReadRef(f.textComponent, p, "textComponent");
  ReadRef(f.placeholder, p, "placeholder");
  f.caretColor = p.GetColor("caretColor", f.caretColor);
  f.selectionColor = p.GetColor("selectionColor", f.selectionColor);
  f.caretWidth = p.GetFloat("caretWidth", f.caretWidth);
  f.caretBlinkRate = p.GetFloat("caretBlinkRate", f.caretBlinkRate);
  // Set after the character limit, content type and line mode, so the setter meets the layout's
  // settings and not the defaults. The variant without notification keeps loading from looking
  // like typing.
  if (p.Has("text")) f.SetTextWithoutNotify(p.GetString("text"));
}

void ReadSlider(Slider& s, const PropertyReader& p) {
  s.minValue = p.GetFloat("minValue", s.minValue);
  s.maxValue = p.GetFloat("maxValue", s.maxValue);
  s.wholeNumbers = p.GetBool("wholeNumbers", s.wholeNumbers);
  s.direction = static_cast<SliderDirection>(
      p.GetEnum("direction", {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}, static_cast<int>(s.direction)));
  s.interactable = p.GetBool("interactable", s.interactable);
  ReadRef(s.fill, p, "fill");
  ReadRef(s.handle, p, "handle");
  // Must follow minValue, maxValue and wholeNumbers: with maxValue 100 and value 40, the range is
  // already in place when 40 is set. Without a "value" key the current value goes through the
  // setter again, now under the new range. Listeners are not told.
  s.SetValueWithoutNotify(p.GetFloat("value", s.value()));
}

}  // namespace

// The strings are the type names layouts use, so renaming one breaks the layouts that mention it.
// For each, Register builds a factory that adds a default-constructed component to the node and
// then runs the reader given here on it.
void RegisterEngineComponents(ComponentRegistry& r) {
  r.Register<Canvas>("Canvas", [](Canvas& c, const PropertyReader& p) {
    c.sortingOrder = p.GetInt("sortingOrder", c.sortingOrder);
    c.overrideSorting = p.GetBool("overrideSorting", c.overrideSorting);
  });
  // Writes the fields directly instead of using the setters that apply a change at once, since
  // factories run before the layout becomes active.
  r.Register<CanvasScaler>("CanvasScaler", [](CanvasScaler& s, const PropertyReader& p) {
    s.scaleMode = static_cast<CanvasScaleMode>(
        p.GetEnum("scaleMode", {"ConstantPixelSize", "ScaleWithScreenSize"}, static_cast<int>(s.scaleMode)));
    s.referenceResolution = p.GetVec2("referenceResolution", s.referenceResolution);
    s.screenMatchMode = static_cast<ScreenMatchMode>(
        p.GetEnum("screenMatchMode", {"MatchWidthOrHeight", "Expand", "Shrink"}, static_cast<int>(s.screenMatchMode)));
    s.matchWidthOrHeight = p.GetFloat("matchWidthOrHeight", s.matchWidthOrHeight);
    s.scaleFactor = p.GetFloat("scaleFactor", s.scaleFactor);
  });
  r.Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const PropertyReader& p) {
    g.alpha = p.GetFloat("alpha", g.alpha);
    g.interactable = p.GetBool("interactable", g.interactable);
    g.blocksRaycasts = p.GetBool("blocksRaycasts", g.blocksRaycasts);
    g.ignoreParentGroups = p.GetBool("ignoreParentGroups", g.ignoreParentGroups);
  });
  // Has no layout fields. The empty function is skipped by the null check in Register, so the
  // component is simply added.
  r.Register<RectMask>("RectMask", std::function<void(RectMask&, const PropertyReader&)>{});
  r.Register<Image>("Image", ReadImage);
  r.Register<Text>("Text", ReadText);
  r.Register<Button>("Button", ReadButton);
  r.Register<InputField>("InputField", ReadInputField);
  r.Register<Slider>("Slider", ReadSlider);
  r.Register<ScrollView>("ScrollView", ReadScrollView);
  r.Register<ListView>("ListView", [](ListView& l, const PropertyReader& p) {
    ReadScrollView(l, p);
    // This getter is given no fallback, so the Has check is what keeps the existing list when the
    // key is missing.
    if (p.Has("templates")) l.templates = p.GetStringList("templates");
    l.itemSpacing = p.GetFloat("itemSpacing", l.itemSpacing);
    l.paddingTop = p.GetFloat("paddingTop", l.paddingTop);
    l.paddingBottom = p.GetFloat("paddingBottom", l.paddingBottom);
    l.defaultItemHeight = p.GetFloat("defaultItemHeight", l.defaultItemHeight);
    l.cacheMargin = p.GetFloat("cacheMargin", l.cacheMargin);
    l.previewCount = p.GetInt("previewCount", l.previewCount);
  });
  // Shares the scroll fields with ListView, but lays out by a cell size, a spacing on both axes
  // and a column count instead of item heights, with padding on all four sides.
  r.Register<GridView>("GridView", [](GridView& g, const PropertyReader& p) {
    ReadScrollView(g, p);
    if (p.Has("templates")) g.templates = p.GetStringList("templates");
    g.cellSize = p.GetVec2("cellSize", g.cellSize);
    g.spacing = p.GetVec2("spacing", g.spacing);
    g.columns = p.GetInt("columns", g.columns);
    g.paddingTop = p.GetFloat("paddingTop", g.paddingTop);
    g.paddingBottom = p.GetFloat("paddingBottom", g.paddingBottom);
    g.paddingLeft = p.GetFloat("paddingLeft", g.paddingLeft);
    g.paddingRight = p.GetFloat("paddingRight", g.paddingRight);
    g.cacheMargin = p.GetFloat("cacheMargin", g.cacheMargin);
    g.previewCount = p.GetInt("previewCount", g.previewCount);
  });
}

}  // namespace engine
