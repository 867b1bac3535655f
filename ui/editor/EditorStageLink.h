#pragma once
#include "ui/editor/StageViewLink.h"
#include "ui/stage/view/StageView.h"

namespace sennwick::ui
{
static_assert (viewKind::stage == STAGE && viewKind::plan == PLAN, "the panels number the views as the stage view does");

/** The editor's stage view as the header bar and the source rail see it. Message thread. */
class EditorStageLink final : public StageViewLink
{
public:
    explicit EditorStageLink (StageView& stageView) : view (stageView) {}

    int getViewKind() const override { return (int) view.viewKind(); }
    void setViewKind (int kind) override { view.setViewKind (kind == viewKind::plan ? PLAN : STAGE); }

    bool getShowAllReflections() const override { return view.showsAllReflections(); }
    void setShowAllReflections (bool show) override { view.setShowAllReflections (show); }

    std::optional<engine::EngineReadout> readoutOf (const stage::Uuid& uuid) const override { return view.readoutOf (uuid); }

private:
    StageView& view;
};
} // namespace sennwick::ui
