/*
 * Drives the episode screen: tiles that resume the saved level, a badge for a won episode, and a
 * pair of arrows that turn the strip of cards. The button that leads to this screen from a level
 * is tested last. The tiles have no tap area here, so tests call ButtonActive() on them directly,
 * while the arrows are tapped through the session because gaining and losing the tap area is what
 * they are tested for. Checks read the recorded states, sounds and loads, and the first load is
 * the starting screen.
 */
#include "menus/episodes.h"
#include "platform/animation/animator.h"
#include "platform/graphics/sprite.h"
#include "platform/input/tap_area.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// An empty drawing is enough to satisfy the sprites that name "dot": the tests read their layer
// and order, not their looks.
constexpr const char* kArt = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="1 1"></svg>)";

// The two arrows are wired as mirror images: `other_field` is the field by which this class refers
// to its counterpart. `tappable` marks the arrow that starts in front, with the Trigger layer,
// order 5 and a tap area; the other starts behind at Default, -20 with none.
json arrow(const std::string& name, const std::string& cls, const std::string& other_field, const std::string& other,
           double x, bool tappable) {
    json components = {
        comp(cls, {{"Episodes", "Strip"},
                   {"Manimator", "Strip"},
                   {"Oanimator", other},
                   {"Oneffective", "Back Card"},
                   {"Ineffective", "Front Card"},
                   {other_field, other}}),
        comp("Sprite", {{"art", "dot"}, {"layer", tappable ? "Trigger" : "Default"}, {"order", tappable ? 5 : -20}}),
        animator(), source("clack")};
    if (tappable) components.push_back(comp("TapArea", {{"shape", "circle"}, {"radius", 2}}));
    return obj(name, components, true, {{"position", {x, -3}}});
}

json episodes_scene() {
    // The badge is wired to the first episode's tile alone; the other tiles get null there.
    auto tile = [](const std::string& name, int episode, double x) {
        return obj(
            name,
            {comp("Episodes",
                  {{"blackin", "Blackin"}, {"completed", episode == 1 ? json("Badge") : json()}, {"episode", episode}}),
             animator(), source("clack")},
            true, {{"position", {x, 1}}});
    };
    return {
        {"objects",
         {camera(), tile("Tile 1", 1, -4), tile("Tile 2", 2, 0), tile("Tile 3", 3, 4),
          obj("Badge", json::array(), false), obj("Blackin", json::array(), false), obj("Strip", {animator()}),
          obj("Back Card", {comp("Sprite", {{"art", "dot"}})}), obj("Front Card", {comp("Sprite", {{"art", "dot"}})}),
          arrow("Next Arrow", "Nextmini", "Prev", "Prev Arrow", 6, true),
          arrow("Prev Arrow", "Prevmini", "Next", "Next Arrow", -6, false)}}};
}

std::unique_ptr<TestGame> episodes(FixtureContent& fixture, std::map<std::string, int> store) {
    // The art has to be in the fixture before the scene that uses it starts.
    fixture.file("art/dot.svg", kArt);
    return start_screen(fixture, "Episodes", {{"Episodes", episodes_scene()}}, std::move(store));
}

Episodes& tile(TestGame& game, const std::string& name) { return *game.get<Episodes>(name); }

// The component's presence is the test, as the arrows add and remove it during a turn.
bool tappable(TestGame& game, const std::string& name) { return game.get<TapArea>(name) != nullptr; }

std::pair<std::string, int> draw(TestGame& game, const std::string& name) {
    const Sprite* s = game.get<Sprite>(name);
    return {s->layer, s->order};
}

}  // namespace

TEST(EpisodesTest, FirstTileResumesTheSavedBlock) {
    // A saved level that names no level (the -4 of a lost first block, or a screen's number
    // in a damaged store, which would bring the player back here for good) resumes at the start.
    for (const auto& [level, scene] : {std::pair{11, 11}, std::pair{50, 50}, std::pair{0, 0}, std::pair{-4, 0},
                                       std::pair{51, 0}, std::pair{kEpisodesScene, 0}}) {
        SCOPED_TRACE(level);
        FixtureContent fixture;
        auto game = episodes(fixture, {{"level", level}});
        tile(*game, "Tile 1").ButtonActive();
        EXPECT_EQ(states_of(*game), (Lines{"Tile 1:EnvI"}));
        EXPECT_EQ(sounds_of(*game), (Lines{"Tile 1:clack"}));
        // The waits add up from the tap: no curtain at 0.13 seconds, curtain by 0.18, no load at
        // 0.86, loaded by 0.91. Changing one wait moves every later check.
        game->seconds(0.13);
        EXPECT_FALSE(active(*game, "Blackin"));
        game->seconds(0.05);
        EXPECT_TRUE(active(*game, "Blackin"));
        game->seconds(0.68);
        EXPECT_EQ(game->loads().size(), 1u);
        game->seconds(0.05);
        ASSERT_EQ(game->loads().size(), 2u);
        EXPECT_EQ(game->loads().back().first, scene);
    }
}

TEST(EpisodesTest, FirstTileTakesEverySecondTapSecondTileOnlyOneIn025Seconds) {
    FixtureContent fixture;
    auto game = episodes(fixture, {{"level", 6}});
    tile(*game, "Tile 2").ButtonActive();
    game->seconds(0.1);
    // 0.1 seconds after the first tap this one is swallowed. The next comes 0.3 seconds after the
    // first and sounds again.
    tile(*game, "Tile 2").ButtonActive();
    tile(*game, "Tile 3").ButtonActive();  // neither episode: nothing
    EXPECT_EQ(sounds_of(*game), (Lines{"Tile 2:clack"}));
    game->seconds(0.2);
    tile(*game, "Tile 2").ButtonActive();
    EXPECT_EQ(sounds_of(*game), (Lines{"Tile 2:clack", "Tile 2:clack"}));

    tile(*game, "Tile 1").ButtonActive();
    game->seconds(0.3);
    tile(*game, "Tile 1").ButtonActive();
    // Two clacks from the second tile plus two from the first, whose taps 0.3 seconds apart both
    // count.
    EXPECT_EQ(sounds_of(*game).size(), 4u);
    game->seconds(1.5);
    // The whole list is compared: the first tile's two taps cause a single load of level 6, and
    // the taps on the other tiles cause none.
    EXPECT_EQ(game->loads(), (std::vector<std::pair<int, std::string>>{{kEpisodesScene, "Episodes"}, {6, "6"}}));
}

// The badge starts switched off, so seeing it for the value 1 means the tile turned it on at
// start, without a tap. The values 2 and 0 both leave it off.
TEST(EpisodesTest, BadgeShowsOnlyWhenTheLastLevelWasWon) {
    for (const auto& [value, shown] : {std::pair{1, true}, std::pair{2, false}, std::pair{0, false}}) {
        FixtureContent fixture;
        auto game = episodes(fixture, {{"level", 46}, {"episode1", value}});
        EXPECT_EQ(active(*game, "Badge"), shown) << value;
    }
}

TEST(EpisodesTest, ArrowsHandTheTapAreaToEachOther) {
    FixtureContent fixture;
    auto game = episodes(fixture, {{"level", 1}});
    ASSERT_TRUE(game->session().tap("Next Arrow"));
    EXPECT_EQ(states_of(*game), (Lines{"Next Arrow:Next I", "Strip:Go"}));
    EXPECT_EQ(sounds_of(*game), (Lines{"Next Arrow:clack"}));
    // The first turn is still running, so this tap adds no sound and no state.
    game->session().tap("Next Arrow");  // inside the turn: nothing
    EXPECT_EQ(sounds_of(*game).size(), 1u);

    game->seconds(0.43);
    EXPECT_FALSE(tappable(*game, "Next Arrow"));
    ASSERT_TRUE(tappable(*game, "Prev Arrow"));
    // This arrow was built without a tap area, so the circle of radius 2 must have been taken over
    // from the other arrow.
    const TapArea* area = game->get<TapArea>("Prev Arrow");
    EXPECT_EQ(area->shape, TapShape::Circle);
    EXPECT_EQ(area->radius, 2.0f);
    // The arrows have swapped draw settings: the one that was in front has the back values, and
    // the reverse. The cards started with neither layer nor order set, so theirs come from the
    // turn as well.
    EXPECT_EQ(draw(*game, "Next Arrow"), (std::pair<std::string, int>{"Default", -20}));
    EXPECT_EQ(draw(*game, "Prev Arrow"), (std::pair<std::string, int>{"Trigger", 5}));
    EXPECT_EQ(draw(*game, "Back Card"), (std::pair<std::string, int>{"Default", -20}));
    EXPECT_EQ(draw(*game, "Front Card"), (std::pair<std::string, int>{"Trigger", 5}));
    EXPECT_EQ(states_of(*game).back(), "Prev Arrow:Prev");
    // The strip has to be back at rest before the next turn can play.
    EXPECT_EQ(game->get<Animator>("Strip")->current_state(), "Default");

    game->session().tap("Next Arrow");  // no tap area any more
    EXPECT_EQ(sounds_of(*game).size(), 1u);
    game->session().tap("Prev Arrow");
    EXPECT_EQ(sounds_of(*game).size(), 2u);
    // The way back restores the first arrow's tap area and its place in front, so the pair can be
    // turned again and again.
    game->seconds(0.45);
    EXPECT_TRUE(tappable(*game, "Next Arrow"));
    EXPECT_FALSE(tappable(*game, "Prev Arrow"));
    EXPECT_EQ(draw(*game, "Next Arrow"), (std::pair<std::string, int>{"Trigger", 5}));
    const Lines states = states_of(*game);
    // Searched for in the whole list, because the returning arrow's own state is recorded after
    // it.
    EXPECT_NE(std::find(states.begin(), states.end(), "Strip:Back"), states.end());
    EXPECT_EQ(states.back(), "Next Arrow:Next");
}

TEST(EpisodebtnTest, LoadsTheEpisodeScreenAfterTheCurtain) {
    FixtureContent fixture;
    auto game = start_screen(
        fixture, "7",
        {{"7",
          {{"objects",
            {camera(), obj("Blackin", json::array(), false), obj("Click", {source()}),
             obj("Episodes Button", {comp("Episodebtn", {{"blackin", "Blackin"}, {"go", "Click"}}), animator()})}}}}},
        {{"level", 6}});
    game->get<Episodebtn>("Episodes Button")->ButtonActive();
    EXPECT_EQ(states_of(*game), (Lines{"Episodes Button:Btn3"}));
    EXPECT_EQ(sounds_of(*game), (Lines{"Click:click"}));
    // Here the curtain falls with the press, unlike the tiles, which hold it back for over a tenth
    // of a second. The load then follows between 0.33 and 0.38 seconds after the press.
    EXPECT_TRUE(active(*game, "Blackin"));
    game->seconds(0.33);
    EXPECT_EQ(game->loads().size(), 1u);
    game->seconds(0.05);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{kEpisodesScene, "Episodes"}));
}
