/*
 * Shows the sources of a stage as a rendered picture with overlays and lets the pointer and keys
 * select and move them. Setters and input handlers mostly change state and raise flags; update,
 * called once a frame, refreshes the sources, swaps in a finished background build, renders and
 * asks for the repaints. Changes of art, size, scale or view kind need a new renderer, while moved
 * sources are pushed into the current one. The source list's order ties glow levels, render
 * entries, elements and hit indices together. Paint draws the cached picture with rays when it
 * still holds, and otherwise strokes the overlays afresh.
 */
#include "ui/stage/view/StageView.h"

#include "ui/stage/picture/StageRenderer.h"
#include "ui/stage/view/SourceColour.h"
#include "ui/stage/view/StageFrameRules.h"
#include "ui/stage/view/StageHitTest.h"
#include "ui/stage/view/StagePlacement.h"
#include "ui/stage/view/StageTexts.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
StageView::StageView (stage::StageModel& m, const stage::Uuid& own)
    : model (m),
      ownUuid (own),
      renderer (makeStageRenderer()),
      sources ([this] (const engine::ProbeSource& in, const engine::ProbeStage& stage) -> const engine::EngineReadout&
               { return engine::probeRoomEngine (probe, in, stage, false); }),
      builder (std::make_unique<PictureBuilder>())
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setTitle (stageViewTitle());
    setDescription (stageViewDescription());
    setHelpText (stageViewHelp());

    // The model asks this for the level lock at a trial place. It uses the same probe object and
    // stage key as the source list, so both measure the same room.
    model.probe = [this] (const stage::Source& source, float x, float z)
    {
        // The source is probed as it stands except for its place, which comes from the arguments.
        auto input = probeInputOf (source);
        input.x = x;
        input.z = z;
        return engine::probeLevelLockDb (probe, input, sources.stageKey().probeStage());
    };
}

StageView::~StageView()
{
    // The callback captures this view, and the model comes from outside and can outlive it, so the
    // callback is taken back first.
    model.probe = nullptr;
    builder.reset(); // cancels a waiting build and waits for a running one
    elements.clear();
}

//==============================================================================
bool StageView::update (double now)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    askedArea.clear();
    const double dt = frameStep (now, lastFrameTime);
    lastFrameTime = now;
    // Paint works out the fade's opacity from this stored time, not from a clock of its own.
    frameTime = now;

    // The model's easing and its retries, and the stage key the editor loads art by, run
    // whether or not there is art to draw.
    model.animate ((float) dt);
    advance (dt);

    if (assets == nullptr || getWidth() < 1)
    {
        raysPicture.reset(); // nothing of the last picture is shown again
        return false;
    }

    // Renderers change hands here on the message thread, and not before the build is finished, so
    // the background render and this thread do not use the same renderer at once.
    if (pendingRenderer != nullptr && builder->isFinished())
    {
        if (hasPicture())
        {
            // The outgoing renderer never draws again, so its picture can be held as it is.
            heldPicture = renderer->getPicture();
            // The held picture keeps its own scale, since the new renderer may have been built for
            // another one.
            heldScale = renderer->getInputs().scale;
            heldSince = frameTime;
        }
        renderer = std::move (pendingRenderer);
        pendingRenderer = nullptr;
        builder->take();
        // Sources may have moved while the build ran from its copy of the scene. Marking the
        // elements dirty pushes the present scene into the new renderer before it renders below.
        elementsDirty = repaintAll = true;
        repaint();
    }

    // One build runs at a time. A rebuild wanted meanwhile stays flagged and starts here once the
    // pending renderer has been swapped in, which can be in this same call.
    if (rebuildWanted && pendingRenderer == nullptr && ! sources.views().empty())
        startBuild();

    // The scene must reach the renderer before render is called, or this frame would show the old
    // places.
    if (elementsDirty)
    {
        pushSources();
        syncSourceElements();
        elementsDirty = false;
    }

    const auto changed = renderer->render (glowLevels());

    // The fade's last frame on screen may be one from before its end: once the old picture
    // goes, the whole view is drawn again without it.
    if (heldPicture.isValid() && frameTime - heldSince >= heldPictureSeconds)
    {
        heldPicture = {};
        repaintAll = true;
    }

    // The picture with its rays over it follows every frame. A fading picture goes over the
    // new one and under the rays, so while it fades the rays are stroked on screen; a frame
    // that draws everything anew may follow a change of the scene (the look, the size) that
    // moves the rays without moving any mark, so their places are found again and the rays
    // are made anew with it.
    if (repaintAll || heldPicture.isValid())
        raysOnScreen.clear();
    // This call also brings raysOnScreen up to date, and raysReach and raysPainter read it. So it
    // comes after the clear above and before the rays picture is remade or updated.
    const auto moved = movingMarksArea();
    if (heldPicture.isValid())
        raysPicture.reset();
    else if (repaintAll || ! raysPicture.isMadeFrom (renderer->getPicture()))
        remakeRaysPicture();
    else if (moved.isEmpty())
        raysPicture.update (changed, {}, {}, {}); // no ray to draw: nothing to gather for them
    else
        raysPicture.update (changed, moved, raysReach(), raysPainter());

    if (repaintAll || dragState.dragging || heldPicture.isValid())
    {
        repaint(); // the whole view, the rays as they are now among it
        // Cleared before the paint happens: if paint finds the flag set again, something changed
        // after this update and the cached rays picture is passed over.
        repaintAll = false;
        askedArea = getLocalBounds();
        return true;
    }

    // A glow that eases changes only the rays and ring of its source, if it is in focus and
    // they are drawn differently, and the picture's changed rectangles; nothing else on screen
    // needs drawing again.
    for (const auto& area : moved)
        askedArea.add (area.getIntersection (getLocalBounds()));
    // These rectangles are in the picture's pixels and are converted to component pixels; the
    // rays' areas above are in component pixels already.
    for (const auto& area : changed)
        askedArea.add (componentRepaintArea (area, renderer->getInputs().scale, getWidth(), getHeight()));
    for (const auto& area : askedArea)
        repaint (area);
    return ! askedArea.isEmpty();
}

// Brings the source list up to date with the model, then prunes the selection against it. The
// order matters: pruning against the old list would keep sources that have just left.
void StageView::advance (double dt)
{
    model.refresh();
    const auto result = sources.refresh (model.getSources(), ownUuid, dt, dragState, selected.uuids(), hovered);
    if (! result.refreshed)
        return;
    // The flags are raised but not lowered here, so a request still waiting from a setter or a
    // pointer event is not lost.
    if (result.elementsDirty)
        elementsDirty = true;
    if (result.repaintAll)
        repaintAll = true;
    if (selected.prune (sources.views(), ownUuid))
        selectionChanged();
}

// Gives one level per source in list order, the same order as renderEntries, so the renderer can
// match them by index.
std::vector<float> StageView::glowLevels() const
{
    std::vector<float> glow;
    glow.reserve (sources.views().size());
    for (const auto& v : sources.views())
        glow.push_back (v.glow);
    return glow;
}

std::array<double, 3> StageView::listenerPosition() const noexcept
{
    // The listener's place is read from the first source's readout, so with no sources it is the
    // origin.
    if (sources.views().empty())
        return {};
    const auto& l = sources.views().front().readout.listenerPosition;
    return { l.x, l.y, l.z };
}

// Places come from the engine's readout in metres, not from the sources' x and z parameters, so
// the picture shows what the engine computed.
std::vector<RenderSource> StageView::renderEntries() const
{
    std::vector<RenderSource> entries;
    entries.reserve (sources.views().size());
    for (const auto& v : sources.views())
    {
        RenderSource r;
        r.x = v.readout.sourcePosition.x;
        r.y = v.readout.sourcePosition.y;
        r.height = v.readout.sourcePosition.z;
        r.colour = boostedSourceColour (v.source.colour);
        r.widthFactor = widthFactorOf (v.source);
        entries.push_back (r);
    }
    return entries;
}

void StageView::startBuild()
{
    // Returning here leaves rebuildWanted set, so the next update tries again. The negated
    // comparison also turns away a scale that is not a number.
    if (assets == nullptr || getWidth() < 1 || getHeight() < 1 || ! (displayScale > 0.0f))
        return;

    rebuildWanted = false;
    auto r = makeStageRenderer();
    // These inputs are a snapshot. Later changes to the view's size, look or kind do not reach
    // this renderer; they flag another build.
    r->setInputs ({ assets, look, kind, getWidth(), getHeight(), displayScale,
                    { renderEntries(), listenerPosition(), sources.stageKey().array } });

    pendingRenderer = r;
    // The build owns its renderer (and through it the art) and its copy of the glow levels;
    // it touches nothing of the view.
    builder->start ([r, glow = glowLevels()] { r->render (glow); });
}

// Gives the current renderer new places, colours and widths. The art, look, view kind, size and
// scale stay as they were set in startBuild.
void StageView::pushSources()
{
    renderer->setScene ({ renderEntries(), listenerPosition(), sources.stageKey().array });
}

bool StageView::inFocus (const SourceView& v) const
{
    // A nil hovered id means that nothing is hovered, so it is ruled out before the comparison.
    return showAllReflections || selected.contains (v.source.uuid) || (! hovered.isNil() && hovered == v.source.uuid);
}

namespace
{
/** Whether two marks' rays and ring stand in the same places. */
bool sameRaysGeometry (const OverlayMark& a, const OverlayMark& b)
{
    // Glow is left out on purpose of the comparison: drawnAs covers it through the ink bytes.
    // Exact comparison is enough, as a difference costs just one redraw of the rays.
    if (a.x != b.x || a.y != b.y || a.height != b.height || a.widthFactor != b.widthFactor || a.colour != b.colour
        || a.selected != b.selected || a.hovered != b.hovered || a.reflectionCount != b.reflectionCount)
        return false;
    for (int r = 0; r < a.reflectionCount; ++r)
    {
        const auto &p = a.reflections[(size_t) r], &q = b.reflections[(size_t) r];
        if (p.x != q.x || p.y != q.y || p.height != q.height || p.levelDb != q.levelDb)
            return false;
    }
    return true;
}
} // namespace

bool StageView::RaysOnScreen::drawnAs (const OverlayMark& now, const OverlayScene& scene) const
{
    // A glow at full strength, or one eased by less than a step of any stroke's alpha, leaves
    // the rays as they are.
    return listener == scene.listener && sameRaysGeometry (mark, now) && ink == raysInk (now, scene);
}

// Returns the component pixels where rays or rings must be drawn again and records how they stand
// now. Calling it twice in a frame would lose areas, because the second call finds the records
// already up to date.
juce::RectangleList<int> StageView::movingMarksArea()
{
    juce::RectangleList<int> area;
    const auto& views = sources.views();
    // Records are matched to sources by index, so the list must be as long as the views before the
    // loop; new entries start empty.
    raysOnScreen.resize (views.size());
    if (! hasPicture())
        return area;
    const auto scene = overlayScene();
    for (size_t i = 0; i < views.size(); ++i)
    {
        auto& shown = raysOnScreen[i];
        if (! inFocus (views[i]))
        {
            // A source that has left focus has no new rays, but the place where its old ones stood
            // must be redrawn without them.
            if (shown)
                area.add (raysArea (shown->shape));
            shown.reset();
            continue;
        }
        auto mark = overlayMarkOf (i);
        if (shown && shown->drawnAs (mark, scene))
            continue;
        auto shape = raysShape (mark, scene);
        // A moved source needs both areas: the old one to wipe its rays and the new one to draw
        // them. One that has just come into focus has just the new one.
        if (shown)
            area.add (raysArea (shown->shape));
        area.add (raysArea (shape));
        // The ink and the shape are both worked out from the mark, so they come before it is moved
        // into the record.
        auto ink = raysInk (mark, scene);
        shown = RaysOnScreen { std::move (mark), std::move (ink), scene.listener, std::move (shape) };
    }
    return area;
}

// Tells paint whether the cached rays picture still matches. Selection, hover and sources can
// change between update and paint, so the marks as they are now are checked against the records.
bool StageView::raysAsOnScreen (const std::vector<OverlayMark>& marks, const OverlayScene& scene) const
{
    if (marks.size() != raysOnScreen.size())
        return false;
    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto& shown = raysOnScreen[i];
        // A source in focus without a record, or a record whose source is out of focus, also
        // counts as a mismatch.
        if (shown.has_value() != inFocus (sources.views()[i]) || (shown && ! shown->drawnAs (marks[i], scene)))
            return false;
    }
    return true;
}

std::vector<RaysShape> StageView::raysReach() const
{
    std::vector<RaysShape> reach;
    for (const auto& shown : raysOnScreen)
        if (shown)
            reach.push_back (shown->shape);
    return reach;
}

// The painter gets copies of the recorded marks and of the scene. The scene's geometry still
// points to the current renderer's camera and the art, so the painter is for use while both are in
// place.
RaysPicture::RaysPainter StageView::raysPainter() const
{
    std::vector<OverlayMark> marks;
    for (const auto& shown : raysOnScreen)
        if (shown)
            marks.push_back (shown->mark);
    return [marks = std::move (marks), scene = overlayScene()] (juce::Graphics& g) { paintRaysAndRings (g, marks, scene); };
}

void StageView::remakeRaysPicture()
{
    // Without a picture there is nothing to lay the rays over, and an old copy must not stay
    // behind.
    if (! hasPicture())
    {
        raysPicture.reset();
        return;
    }
    raysPicture.remake (renderer->getPicture(), renderer->getInputs().scale, raysReach(), raysPainter());
}

bool StageView::hasPicture() const noexcept
{
    return renderer->getPicture().isValid();
}

void StageView::selectionChanged()
{
    if (onSelectionChanged)
        onSelectionChanged();
}

StageGeometry StageView::geometry() const noexcept
{
    // Scale and view kind come from the renderer, not from the view's own members: during a
    // rebuild, hit tests and overlays must fit the picture that is still on screen. The camera and
    // art are held by pointer, so the result is for short use.
    return { &renderer->getCamera(), renderer->getInputs().scale, assets.get(), renderer->getInputs().viewKind };
}

//==============================================================================
void StageView::setViewKind (StageViewKind newKind)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (newKind == kind)
        return;
    // The current renderer goes on showing the previous kind until the new build is swapped in. No
    // callback runs here; keyPressed calls onViewKindChanged itself.
    kind = newKind;
    repaintAll = rebuildWanted = true;
    repaint();
}

void StageView::setCollisionLinks (std::vector<CollisionLink>&& links)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    collisionLinks = std::move (links);
    links.clear();
    repaintAll = true;
}

void StageView::setShowAllReflections (bool showAll)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    showAllReflections = showAll;
    // Raising the flag is enough: the next update finds the rays' places again and repaints the
    // whole view.
    repaintAll = true;
}

void StageView::select (const stage::Uuid& uuid, bool additive)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    selected.select (uuid, additive);
    repaintAll = true;
    selectionChanged();
}

void StageView::setRoomArt (std::shared_ptr<StageAssets> newAssets, StageLook newLook)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    assets = std::move (newAssets);
    look = newLook;
    elementsDirty = repaintAll = rebuildWanted = true;
    // Without art no frame repaints, so the missing-art message must be asked for here.
    repaint();
}

std::optional<engine::EngineReadout> StageView::readoutOf (const stage::Uuid& uuid) const
{
    const int i = sources.indexOf (uuid);
    // A source that is not listed and one whose readout is not valid both give an empty result.
    if (i < 0 || ! sources.views()[(size_t) i].readoutValid)
        return std::nullopt;
    return sources.views()[(size_t) i].readout;
}

//==============================================================================
void StageView::syncSourceElements()
{
    // Bounds need a camera that has drawn. The swap in update marks the elements dirty again, so
    // skipping here does not leave them out for good.
    if (! hasPicture())
        return;

    const auto& views = sources.views();
    // Elements belong to list positions, not to particular sources: the count is evened out at the
    // end of the list, and the loop below gives each one the source now at its index.
    while (elements.size() > views.size())
    {
        removeChildComponent (elements.back().get());
        elements.pop_back();
    }
    while (elements.size() < views.size())
    {
        auto element = std::make_unique<SourceElement> ([this] (const stage::Uuid& uuid)
                                                        {
                                                            // A press through accessibility replaces the
                                                            // selection, as a plain Tab does.
                                                            select (uuid, false);
                                                            // Off screen there is no keyboard to take.
                                                            if (isShowing())
                                                                grabKeyboardFocus();
                                                        });
        // It paints nothing: a repaint of the picture need not cut its clip down to each one.
        element->setPaintingIsUnclipped (true);
        addAndMakeVisible (*element);
        elements.push_back (std::move (element));
    }

    const auto geo = geometry();
    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto& v = views[i];
        auto& element = *elements[i];
        element.uuid = v.source.uuid;
        // A source that does not project keeps its element's last bounds, while its texts are
        // still brought up to date.
        if (const auto line = geo.upright (v.readout))
        {
            const auto a = line->getStart(), b = line->getEnd();
            // The box is the upright's with 12 pixels around it, rounded outwards. An upright from
            // (100.4, 200) to (100.4, 150) gives left 88, top 138, width 25 and height 74.
            const float left = std::min (a.x, b.x) - 12.0f, top = std::min (a.y, b.y) - 12.0f;
            const float right = left + std::abs (a.x - b.x) + 24.0f, bottom = top + std::abs (a.y - b.y) + 24.0f;
            const int l = (int) std::floor (left), t = (int) std::floor (top);
            element.setBounds (l, t, std::max (0, (int) std::ceil (right) - l), std::max (0, (int) std::ceil (bottom) - t));
        }
        element.setTitle (sourceElementTitle (v.source));
        element.setDescription (sourceElementDescription (v.source, v.readout.distance, v.readout.azimuthDeg));
        element.setHelpText (sourceElementHelp());
    }
}

//==============================================================================
bool StageView::groundPointAt (juce::Point<float> point, double height, double& x, double& y) const
{
    if (! hasPicture())
        return false;
    // The camera takes component pixels as they are, unlike the renderer's hit test, which wants
    // picture pixels.
    return renderer->getCamera().groundPoint (point.x, point.y, height, x, y);
}

// Tries the drawn picture first, then the footprints on the surface, then the uprights. The
// fallbacks let a press near a thin or small source still find it. Results below 0 mean the
// listener or nothing.
int StageView::sourceAt (juce::Point<float> point) const
{
    if (! hasPicture())
        return hitNothing;

    const float s = renderer->getInputs().scale;
    // With a scale of 2, the point (100.5, 40) becomes the picture pixel (201, 80).
    const double px = (double) point.x * s, py = (double) point.y * s;
    // Casting a huge or non-finite value to int is undefined, so such points skip the picture's
    // hit test.
    if (std::isfinite (px) && std::isfinite (py) && std::abs (px) < 1.0e9 && std::abs (py) < 1.0e9)
    {
        const auto hit = renderer->hitTest ((int) px, (int) py);
        if (hit.kind == StageHit::listener)
            return hitListener;
        if (hit.kind == StageHit::source)
            return hit.index >= 0 && hit.index < (int) sources.views().size() ? hit.index : hitNothing;
    }

    const auto geo = geometry();
    double gx = 0.0, gy = 0.0;
    // Where the pointer's ray misses the surface, the search ends here and the uprights are not
    // tried.
    if (! groundPointAt (point, geo.surfaceZ(), gx, gy))
        return hitNothing;

    const int onFloor = nearestFootprint (sources.views(), gx, gy, look);
    if (onFloor >= 0)
        return onFloor;

    std::vector<UprightSegment> segments;
    segments.reserve (sources.views().size());
    for (const auto& v : sources.views())
        segments.push_back (geo.upright (v.readout));
    return nearestUpright (segments, point);
}

void StageView::pointerMoved (juce::Point<float> point)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const int hit = sourceAt (point);
    // The listener and empty space both have negative results, so both clear the hovered source.
    const auto now = hit >= 0 ? sources.views()[(size_t) hit].source.uuid : stage::Uuid {};
    if (now != hovered)
    {
        hovered = now;
        repaintAll = true;
    }
    // Only a view on screen has a pointer to shape (and making the hand cursor decodes an image).
    if (isShowing())
        setMouseCursor (hit >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void StageView::pointerLeft()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! hovered.isNil())
    {
        hovered = {};
        repaintAll = true;
    }
}

void StageView::pointerDown (juce::Point<float> point, juce::ModifierKeys modifiers)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    dragState.clear();
    // Kept in component pixels for the drag threshold, apart from the press point in metres stored
    // below.
    pressPointer = point;

    const int hit = sourceAt (point);
    // A press on the listener or on empty space leaves the selection as it was.
    if (hit < 0)
        return;
    const auto& view = sources.views()[(size_t) hit];
    const auto uuid = view.source.uuid;

    // Shift toggles the source. Without Shift, a press on a source that is already selected
    // changes nothing, so a whole group can be dragged by any of its members.
    if (modifiers.isShiftDown())
    {
        selected.select (uuid, true);
        repaintAll = true;
        selectionChanged();
    }
    else if (! selected.contains (uuid))
    {
        selected.select (uuid, false);
        repaintAll = true;
        selectionChanged();
    }

    // Shift may just have taken the source out of the selection, and then there is nothing to
    // drag.
    if (! selected.contains (uuid))
        return;

    // Without a point on the source plane under the pointer there is nothing to measure a
    // drag from: the press selects but arms nothing.
    double gx = 0.0, gy = 0.0;
    if (! groundPointAt (point, sources.roomModel().layout.sourceHeight, gx, gy))
        return;

    // The anchor is stored twice, as parameters and as engine metres: the pointer's travel is
    // added in metres, and the resulting place is turned into an offset of parameters.
    dragState.anchor = uuid;
    dragState.anchorX = view.source.x;
    dragState.anchorZ = view.source.z;
    dragState.pressX = gx;
    dragState.pressY = gy;
    dragState.anchorEngineX = view.readout.sourcePosition.x;
    dragState.anchorEngineY = view.readout.sourcePosition.y;
    for (const auto& u : selected.uuids())
    {
        const int i = sources.indexOf (u);
        if (i >= 0)
            dragState.starts.push_back ({ u, sources.views()[(size_t) i].source.x, sources.views()[(size_t) i].source.z });
    }
    // Armed means that a drag may start; it does so in pointerDragged once the pointer has passed
    // the threshold, so a plain click moves nothing.
    dragState.armed = true;
}

void StageView::pointerDragged (juce::Point<float> point, juce::ModifierKeys modifiers)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! dragState.armed)
        return;
    if (! dragState.dragging)
    {
        if (! StageDrag::passesThreshold (point.x - pressPointer.x, point.y - pressPointer.y))
            return;
        // The model's drag begins once per press, with the selection as it stands when the
        // threshold is passed.
        model.beginDrag (selected.uuids());
        dragState.dragging = true;
    }

    double gx = 0.0, gy = 0.0;
    // While no point of the source plane lies under the pointer, the last offset stays in force.
    if (! groundPointAt (point, sources.roomModel().layout.sourceHeight, gx, gy))
        return;

    // The factor applies to the whole way from the press: with the pointer 2 m from it, Ctrl moves
    // the anchor 0.5 m.
    const double factor = modifiers.isCommandDown() ? 0.25 : 1.0;
    const auto place = placementAt (sources.roomModel(), dragState.anchorEngineX + (gx - dragState.pressX) * factor,
                                    dragState.anchorEngineY + (gy - dragState.pressY) * factor);
    float dx = 0.0f, dz = 0.0f;
    dragState.clampedOffset (place.x, place.z, dx, dz);
    // Set on every move that finds the plane, and before the early return, so Shift can be pressed
    // or let go in the middle of a drag.
    model.holdLevel = modifiers.isShiftDown();

    if (dx == dragState.offsetX && dz == dragState.offsetZ)
        return;
    dragState.offsetX = dx;
    dragState.offsetZ = dz;
    if (model.isDragActive())
        model.setDragOffset (dx, dz);
    repaintAll = true;
}

void StageView::pointerUp()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (dragState.dragging)
        model.endDrag();
    // The test above reads the drag state, so the clear has to come after it.
    dragState.clear();
    repaintAll = true;
}

// Moves the selection by a step in metres, measured from the first selected source. The step is
// added to that source's engine position and turned back into parameters by placementAt, which
// also stops it at the stage's limits.
void StageView::moveSelection (float dx, float dy)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (selected.isEmpty())
        return;
    const int i = sources.indexOf (selected.uuids().front());
    if (i < 0)
        return;
    const auto& first = sources.views()[(size_t) i];
    const auto place = placementAt (sources.roomModel(), first.readout.sourcePosition.x + dx,
                                    first.readout.sourcePosition.y + dy);
    // The model gets one difference in parameters for the whole selection. Depth is not linear in
    // metres, so the step in metres is worked out for the first source.
    model.moveSelection (selected.uuids(), place.x - first.source.x, place.z - first.source.z);
}

bool StageView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Ctrl makes an arrow step coarser, whereas in a pointer drag it makes the motion finer.
    const float step = nudgeStepMetres (mods.isShiftDown(), mods.isCommandDown());
    const int code = key.getKeyCode();
    // Arrow keys count as handled even with nothing selected. Left and right step along the room's
    // x; up adds to its y, which is away from the listener.
    if (code == juce::KeyPress::leftKey)  { moveSelection (-step, 0.0f); return true; }
    if (code == juce::KeyPress::rightKey) { moveSelection (step, 0.0f);  return true; }
    if (code == juce::KeyPress::upKey)    { moveSelection (0.0f, step);  return true; }
    if (code == juce::KeyPress::downKey)  { moveSelection (0.0f, -step); return true; }

    // With no sources, Tab is not taken here and falls through to the end. Otherwise tabTarget
    // gives a valid index, so it is used unchecked.
    if (code == juce::KeyPress::tabKey && ! sources.views().empty())
    {
        const int next = selected.tabTarget (sources.views(), mods.isShiftDown());
        select (sources.views()[(size_t) next].source.uuid, false);
        return true;
    }

    const auto c = key.getTextCharacter();
    if (c == 'P' || c == 'p')
    {
        const auto other = kind == STAGE ? PLAN : STAGE;
        setViewKind (other);
        // The callback runs after the change, so a listener that asks this view finds the new
        // kind.
        if (onViewKindChanged)
            onViewKindChanged (other);
        return true;
    }
    return false;
}

juce::String StageView::getTooltip()
{
    // The source is looked up afresh, since the hovered id can outlast the source on the stage.
    return stageTooltip (hovered.isNil() ? nullptr : model.findSource (hovered));
}

//==============================================================================
void StageView::mouseMove (const juce::MouseEvent& e) { pointerMoved (e.position); }
void StageView::mouseExit (const juce::MouseEvent&) { pointerLeft(); }
void StageView::mouseDown (const juce::MouseEvent& e) { pointerDown (e.position, e.mods); }
void StageView::mouseDrag (const juce::MouseEvent& e) { pointerDragged (e.position, e.mods); }
void StageView::mouseUp (const juce::MouseEvent&) { pointerUp(); }

void StageView::resized()
{
    // This first value is an estimate that lets a build start before anything is painted; paint
    // replaces it with the scale it really draws at.
    if (displayScale <= 0.0f)
        displayScale = juce::Component::getApproximateScaleFactorForComponent (this);
    repaintAll = rebuildWanted = true;
}

//==============================================================================
OverlayMark StageView::overlayMarkOf (size_t i) const
{
    const auto geo = geometry();
    const auto& views = sources.views();
    // Sprites belong to the renderer's own source list. When its length differs from the views',
    // the sprite box stays empty and the label is placed from the projected position instead.
    const bool spritesMatch = renderer->getSources().size() == views.size();
    // A renderer without a usable scale must not lead to a division by zero below.
    const float s = renderer->getInputs().scale > 0.0f ? renderer->getInputs().scale : 1.0f;

    const auto& v = views[i];
    OverlayMark m;
    m.name = v.source.name;
    m.x = v.readout.sourcePosition.x;
    m.y = v.readout.sourcePosition.y;
    m.height = geo.upperHeight (v.readout);
    m.colour = boostedSourceColour (v.source.colour);
    m.glow = v.glow;
    m.widthFactor = widthFactorOf (v.source);
    m.selected = selected.contains (v.source.uuid);
    m.hovered = ! m.selected && ! hovered.isNil() && hovered == v.source.uuid;
    // The clamp keeps the loop inside the mark's array of seven reflections.
    m.reflectionCount = std::clamp (v.readout.firstOrderCount, 0, 7);
    for (int r = 0; r < m.reflectionCount; ++r)
    {
        const auto& p = v.readout.firstOrderPoints[(size_t) r];
        m.reflections[(size_t) r] = { p.x, p.y, p.z, v.readout.firstOrderLevelsDb[(size_t) r] };
    }
    m.distance = v.readout.distance;
    m.drr = v.readout.drrDb;
    if (spritesMatch && i < renderer->getSprites().size())
        m.spriteRect = renderer->getSprites()[i].solidBounds.toFloat() / s;
    return m;
}

std::vector<OverlayMark> StageView::overlayMarks() const
{
    std::vector<OverlayMark> marks;
    marks.reserve (sources.views().size());
    // Marks are made for sources out of focus too, because raysAsOnScreen pairs them with its
    // records by index.
    for (size_t i = 0; i < sources.views().size(); ++i)
        marks.push_back (overlayMarkOf (i));
    return marks;
}

OverlayScene StageView::overlayScene() const
{
    OverlayScene scene;
    scene.geometry = geometry();
    scene.roomHeight = sources.roomModel().height;
    scene.showAllReflections = showAllReflections;
    scene.look = look;
    // Text and strokes grow with the view: at a width of 720 they are drawn at half size.
    scene.textScale = (float) getWidth() / 1440.0f;
    scene.listener = listenerPosition();
    return scene;
}

std::vector<LinkSegment> StageView::linkSegments() const
{
    std::vector<LinkSegment> segments;
    for (const auto& link : collisionLinks)
    {
        const int a = sources.indexOf (link.first), b = sources.indexOf (link.second);
        // Links name their sources by id, so one whose source has left is passed over without
        // disturbing the rest.
        if (a < 0 || b < 0)
            continue;
        const auto& pa = sources.views()[(size_t) a].readout.sourcePosition;
        const auto& pb = sources.views()[(size_t) b].readout.sourcePosition;
        segments.push_back ({ pa.x, pa.y, pa.z, pb.x, pb.y, pb.z, link.amount });
    }
    return segments;
}

void StageView::paint (juce::Graphics& g)
{
    const float physical = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (std::abs (physical - displayScale) > 0.001f)
    {
        displayScale = physical;
        // The rebuild itself waits for the next update. This paint goes on with the picture at
        // hand, shrunk by the scale it was rendered at, and strokes its rays afresh because the
        // flag is set.
        repaintAll = rebuildWanted = true;
    }

    if (assets == nullptr)
    {
        paintMissingArt (g, getWidth(), getHeight());
        return;
    }

    if (! hasPicture())
    {
        g.fillAll (juce::Colour (0xff050507));
        // Until the current renderer has drawn, the held picture is shown on its own at full
        // strength.
        if (heldPicture.isValid())
            g.drawImageTransformed (heldPicture, juce::AffineTransform::scale (1.0f / heldScale));
        return;
    }

    // A picture rendered 2000 pixels wide at a scale of 2 covers 1000 component pixels.
    const auto toComponent = juce::AffineTransform::scale (1.0f / renderer->getInputs().scale);
    const auto marks = overlayMarks();
    const auto scene = overlayScene();
    // The picture with its rays already over it, when they are the rays as they stand now.
    if (! heldPicture.isValid() && ! repaintAll && raysPicture.isMadeFrom (renderer->getPicture())
        && raysAsOnScreen (marks, scene))
    {
        g.drawImageTransformed (raysPicture.getImage(), toComponent);
        // The rays and rings are already in the image, so just the links and labels go on top;
        // painting the full overlays would draw the rays twice.
        paintLinksAndLabels (g, marks, linkSegments(), scene);
        return;
    }

    g.drawImageTransformed (renderer->getPicture(), toComponent);
    if (heldPicture.isValid())
    {
        g.setOpacity (heldPictureOpacity (frameTime - heldSince));
        g.drawImageTransformed (heldPicture, juce::AffineTransform::scale (1.0f / heldScale));
        // Opacity is part of the graphics state, so it is put back before the overlays are drawn.
        g.setOpacity (1.0f);
    }

    paintStageOverlays (g, marks, linkSegments(), scene);
}
} // namespace sennwick::ui
