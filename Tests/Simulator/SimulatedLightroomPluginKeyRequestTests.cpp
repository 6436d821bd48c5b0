// The key requests the simulated plug-in takes from the application and carries out on Lightroom's
// own photos: each action word, for the photo the request names, once, only for the plug-in's
// own run, and the switches of a plug-in that does not answer.

#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Support/PlatformTest.hpp"

#include <filesystem>
#include <functional>

namespace kestrune {
namespace {

using Plugin = SimulatedLightroomPlugin;
using KeyRequests = Plugin::Tracking::KeyRequests;

// Lightroom in Develop with four photos, the first current and only selected, the plug-in
// following it on a round of 0.1 s.
class SimulatedPluginKeyRequestTest : public testing::PlatformTest {
protected:
    SimulatedPluginKeyRequestTest() {
        lightroom().install();
        lightroom().setModule("develop");
        develop().photos().push_back({"4714"});
        lightroom().start(true);
        plugin.setFollowsLightroom(true);
        plugin.start(0.1);
    }
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    SimulatedLightroomDevelop& develop() { return lightroom().develop(); }
    SimulatedLightroomDevelop::Photo& photo(std::size_t index) { return develop().photos().at(index); }
    std::filesystem::path requestFile() { return sim().home().pluginExchange() / Plugin::kKeyRequestFile; }
    // A request as the application writes it now, for the plug-in's run unless told otherwise.
    std::string request(const std::string& action, const std::string& photo, const std::string& generation = {}) {
        return "v2\n" + (generation.empty() ? plugin.generation() : generation) + "\n" +
               std::to_string(sim().clock().now()) + "\n" + action + "\n" + photo + "\n";
    }
    void send(const std::string& text) {
        ASSERT_TRUE(Files::writeAtomically(requestFile(), text));
        sim().advance(0.1);
    }
    void send(const std::string& action, std::size_t photoIndex) { send(request(action, photo(photoIndex).owner)); }

    Plugin plugin{lightroom(), sim().home(), sim().runLoop(), sim().clock()};
};

TEST_F(SimulatedPluginKeyRequestTest, EachActionWordActsOnTheNamedPhoto) {
    struct Case {
        const char* action;
        std::size_t photo;                  // the photo the request names
        std::function<void()> before;       // the state it starts from
        std::function<void()> check;
    };
    auto& strip = lightroom().filmstrip();
    const Case cases[] = {
        {"next", 0, [] {}, [&] {
             EXPECT_EQ(develop().index(), 1u);
             EXPECT_EQ(lightroom().selectedPhotos(), 1);
             EXPECT_TRUE(strip.isSelected(1));
         }},
        {"next", 2, [&] { strip.selectOnly(2); }, [&] { EXPECT_EQ(develop().index(), 3u); }},
        {"next", 3, [&] { strip.selectOnly(3); }, [&] { EXPECT_EQ(develop().index(), 3u) << "the last photo stays"; }},
        {"previous", 2, [&] { strip.selectOnly(2); }, [&] { EXPECT_EQ(develop().index(), 1u); }},
        {"previous", 0, [] {}, [&] { EXPECT_EQ(develop().index(), 0u) << "the first photo stays"; }},
        {"ratingUp", 0, [&] { photo(0).rating = 2; }, [&] { EXPECT_EQ(photo(0).rating, 3); }},
        {"ratingUp", 0, [&] { photo(0).rating = 5; }, [&] { EXPECT_EQ(photo(0).rating, 5); }},
        {"ratingDown", 0, [&] { photo(0).rating = 2; }, [&] { EXPECT_EQ(photo(0).rating, 1); }},
        {"ratingDown", 0, [] {}, [&] { EXPECT_EQ(photo(0).rating, 0); }},
        {"rating4", 2, [] {}, [&] {
             EXPECT_EQ(photo(2).rating, 4);
             EXPECT_EQ(photo(0).rating, 0) << "only the named photo";
         }},
        {"rating0", 0, [&] { photo(0).rating = 3; }, [&] { EXPECT_EQ(photo(0).rating, 0); }},
        {"autoTone", 1, [] {}, [&] {
             EXPECT_DOUBLE_EQ(photo(1).exposure, 0.45);
             EXPECT_DOUBLE_EQ(photo(1).value("Shadows2012"), 18);
             EXPECT_DOUBLE_EQ(photo(0).exposure, 0) << "only the named photo";
         }},
        {"autoWB", 0, [] {}, [&] {
             EXPECT_DOUBLE_EQ(photo(0).temperature, 5100);
             EXPECT_DOUBLE_EQ(photo(0).tint, 4);
         }},
        {"selectAll", 0, [] {}, [&] {
             EXPECT_EQ(lightroom().selectedPhotos(), 4);
             for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(strip.isSelected(i)) << i;
         }},
        {"selectNone", 0, [&] { strip.selectAll(); }, [&] {
             EXPECT_EQ(lightroom().selectedPhotos(), 0);
             EXPECT_FALSE(strip.isSelected(0));
         }},
        {"loupe", 0, [] {}, [&] {
             EXPECT_EQ(lightroom().module(), "library");
             EXPECT_EQ(lightroom().libraryView(), "loupe");
         }},
        {"cropToggle", 0, [] {}, [&] { EXPECT_EQ(lightroom().tool(), "crop"); }},
        {"cropToggle", 0, [&] { lightroom().setTool("crop"); }, [&] { EXPECT_EQ(lightroom().tool(), ""); }},
        {"dustToggle", 0, [&] { lightroom().setModule("library"); }, [&] {
             EXPECT_EQ(lightroom().module(), "develop");
             EXPECT_EQ(lightroom().tool(), "dust");
         }},
        {"maskingToggle", 0, [&] { lightroom().setTool("crop"); }, [&] { EXPECT_EQ(lightroom().tool(), "masking"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " on photo " + std::to_string(c.photo));
        strip.selectOnly(0);
        lightroom().setModule("develop");
        lightroom().setTool("");
        for (auto& p : develop().photos()) p = {p.owner};
        c.before();
        const auto taken = plugin.keyRequests().size();
        send(c.action, c.photo);
        c.check();
        EXPECT_FALSE(std::filesystem::exists(requestFile())) << "the plug-in takes the request out of the folder";
        ASSERT_EQ(plugin.keyRequests().size(), taken + 1);
        EXPECT_EQ(plugin.keyRequests().back(), (Plugin::KeyRequest{c.action, photo(c.photo).owner}));
    }
}

TEST_F(SimulatedPluginKeyRequestTest, ModuleWordsNeedNoPhoto) {
    for (const char* module : {"library", "map", "book", "slideshow", "print", "web", "develop"}) {
        send(request(module, ""));
        EXPECT_EQ(lightroom().module(), module);
    }
    EXPECT_EQ(plugin.keyRequests().size(), 7u);
}

TEST_F(SimulatedPluginKeyRequestTest, RequestsItDoesNotCarryOutChangeNothing) {
    const std::string owner = photo(0).owner;
    const std::string good = request("ratingUp", owner);
    const std::string refused[] = {
        request("ratingUp", owner, "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90"),  // another run's
        "v1" + good.substr(2),                                           // another format
        good.substr(0, good.size() - 1),                                 // no line feed at the end
        good + "\n",                                                     // a sixth line
        "v2\n" + plugin.generation() + "\nsoon\nratingUp\n" + owner + "\n",  // no time
        request("ratingUp", ""),                                         // no photo
        request("ratingUp", "9999"),                                     // a photo not in the catalog
        request("rating6", owner),                                       // a word it does not know
        request("next\r", owner),
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        send(text);
        EXPECT_FALSE(std::filesystem::exists(requestFile()));
    }
    EXPECT_EQ(photo(0).rating, 0);
    EXPECT_TRUE(plugin.keyRequests().empty());

    // A request that is a link is taken out without following it.
    const auto elsewhere = sim().root() / "elsewhere.txt";
    ASSERT_TRUE(Files::writeAtomically(elsewhere, good));
    std::filesystem::create_symlink(elsewhere, requestFile());
    sim().advance(0.1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(requestFile())));
    EXPECT_EQ(Files::readRegularFile(elsewhere, 4096), good);
    EXPECT_EQ(photo(0).rating, 0);
}

TEST_F(SimulatedPluginKeyRequestTest, EachRequestIsCarriedOutOnceAndANewRunTakesNoneOfTheOldOne) {
    send("ratingUp", 0);
    sim().advance(1.0);
    EXPECT_EQ(photo(0).rating, 1) << "ten rounds later the request was carried out once";

    // The same bytes left again (a folder where the plug-in cannot remove them) are not a new request.
    const std::string again = request("ratingUp", photo(0).owner);
    send(again);
    EXPECT_EQ(photo(0).rating, 2);
    send(again);
    EXPECT_EQ(photo(0).rating, 2);

    // A request written for a run is void for the next one.
    plugin.stop();
    ASSERT_TRUE(Files::writeAtomically(requestFile(), "v2\n" + plugin.generation() + "\n1.0\nrating5\n" + photo(0).owner + "\n"));
    plugin.start(0.1);
    sim().advance(0.2);
    EXPECT_EQ(photo(0).rating, 2);
    send(request("rating5", photo(0).owner));
    EXPECT_EQ(photo(0).rating, 5) << "the new run's own request";
}

TEST_F(SimulatedPluginKeyRequestTest, APluginThatDoesNotAnswerLeavesOrDropsTheRequest) {
    plugin.tracking().keyRequests = KeyRequests::leave;
    send("next", 0);
    sim().advance(1.0);
    EXPECT_TRUE(std::filesystem::exists(requestFile())) << "left where the application wrote it";
    EXPECT_EQ(develop().index(), 0u);

    plugin.tracking().keyRequests = KeyRequests::drop;
    sim().advance(0.1);
    EXPECT_FALSE(std::filesystem::exists(requestFile())) << "taken out";
    EXPECT_EQ(develop().index(), 0u) << "and never carried out";
    EXPECT_TRUE(plugin.keyRequests().empty());

    // Not following Lightroom, requests are taken and recorded without touching the photos.
    plugin.tracking().keyRequests = KeyRequests::carryOut;
    plugin.setFollowsLightroom(false);
    plugin.setOwner("catalog-photo");
    send(request("next", "catalog-photo"));
    EXPECT_EQ(develop().index(), 0u);
    EXPECT_EQ(plugin.keyRequests(), (std::vector<Plugin::KeyRequest>{{"next", "catalog-photo"}}));
}

}  // namespace
}  // namespace kestrune
