#pragma once

#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Sync/SyncPreparationCover.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {

// The tracked-edits fixture with the event monitor's tap feeding the service's native input, as
// the application wires it, and helpers for the user's hand on Lightroom's dialogs.
class NativeSyncTest : public TrackedEditsTest {
protected:
    NativeSyncTest() {
        noExclusions();
        service_.observeSyncInput = [this](const SessionEvent& event) { tracked().observeNativeInput(event); };
        monitor_ = ShiftClickSyncMonitor::make(service_, tracked());
        monitor_->start();
    }
    ~NativeSyncTest() override { monitor_.reset(); }

    static std::string join(const std::vector<std::string>& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        return text;
    }
    SimulatedLightroomSyncDialog& dialog() { return lightroom().syncDialog(); }
    // Time passes until the plug-in took a final reply, at most `limit` seconds; answers the reply.
    std::string runUntilReply(double limit = 20) {
        const std::size_t before = plugin().nativeReplies().size();
        for (double spent = 0; spent < limit && plugin().nativeReplies().size() == before; spent += 0.05) sim().advance(0.05);
        return plugin().nativeReplies().size() > before ? plugin().nativeReplies().back() : "<none>";
    }
    // The user clicks a control of Lightroom's dialogs: the press goes through the session's event
    // stream (and the tap) at the control's centre, then Lightroom acts on it.
    void click(const std::string& englishTitle) {
        auto node = dialog().control(englishTitle);
        ASSERT_TRUE(node) << englishTitle;
        const Rect frame = node->frame().value_or(Rect());
        const Point centre{frame.midX(), frame.midY()};
        sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, centre));
        dialog().press(englishTitle);
        sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseUp, centre));
        sim().settle();
    }
    void key(std::uint16_t code) {
        sim().eventStream().inject(SessionEvent::keyboard(code, true));
        dialog().pressKey(code);
        sim().eventStream().inject(SessionEvent::keyboard(code, false));
        sim().settle();
    }
    bool coverShown() { return tracked().preparationCover().panel() != nullptr; }

    LightroomMenuService service_;
    std::shared_ptr<ShiftClickSyncMonitor> monitor_;
};

}  // namespace kestrune::testing
