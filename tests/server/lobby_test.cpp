// The lobby on its own: what it keeps of the games comes back as it was
// put, after the file is opened again, with any text in its values.
#include <gtest/gtest.h>

#include "lobby.h"
#include "support/game_run.h"

namespace {

TEST(ServerLobby, WhatItKeepsComesBackAfterItIsOpenedAgain) {
    temp_folder state;
    const std::string path = state.path() + "/lobby.sqlite";
    // A name that would be SQL if it were put in a statement's text.
    const std::string odd = "x'); DROP TABLE games; --";
    {
        server::lobby kept(path);
        kept.add_game({"aaaa", 100, 100, 2, 30, 1, false, "setup", "admin-hash", {{"h0", ""}, {"h1", ""}}});
        kept.add_game({"bbbb", 200, 200, 1, 5, 0, true, "setup", "other", {{"g0", ""}}});
        kept.set_state("aaaa", "playing");
        kept.set_last_keys({{"aaaa", 150}, {"bbbb", 250}});
        kept.set_seat_token("aaaa", 1, "new-h1");
        kept.set_seat_name("aaaa", 0, odd);
        for (int i = 0; i < 60; ++i)
            kept.add_chat("aaaa", {1000 + i, i % 2, "seat", "Ann", "line " + std::to_string(i)});
        kept.add_chat("bbbb", {5, -1, "admin", "Creator", odd});
    }
    server::lobby kept(path);
    const auto games = kept.games();
    ASSERT_EQ(games.size(), 2u);
    const server::lobby_game& a = games[0];  // the older first
    EXPECT_EQ(a.id, "aaaa");
    EXPECT_EQ(a.state, "playing");
    EXPECT_EQ(a.last_key, 150);
    EXPECT_EQ(a.persons, 2);
    EXPECT_EQ(a.days, 30);
    EXPECT_EQ(a.admin_hash, "admin-hash");
    ASSERT_EQ(a.seats.size(), 2u);
    EXPECT_EQ(a.seats[0].name, odd);
    EXPECT_EQ(a.seats[0].token_hash, "h0");
    EXPECT_EQ(a.seats[1].token_hash, "new-h1");
    EXPECT_TRUE(games[1].show_actions);
    EXPECT_EQ(games[1].wait, 0);
    // The last lines, oldest first.
    const auto chat = kept.chat("aaaa", 50);
    ASSERT_EQ(chat.size(), 50u);
    EXPECT_EQ(chat.front().text, "line 10");
    EXPECT_EQ(chat.back().text, "line 59");
    EXPECT_EQ(chat.back().seat, 1);
    EXPECT_EQ(chat.back().time, 1059);
    const auto other = kept.chat("bbbb", 50);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].text, odd);
    EXPECT_EQ(other[0].seat, -1);
    EXPECT_EQ(other[0].role, "admin");
    // A game removed takes its seats and its chat with it.
    kept.remove_game("aaaa");
    kept.add_game({"aaaa", 300, 300, 1, 30, 1, false, "setup", "again", {{"z", ""}}});
    EXPECT_TRUE(kept.chat("aaaa", 50).empty());
    const auto after = kept.games();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].id, "aaaa");
    ASSERT_EQ(after[1].seats.size(), 1u);
    EXPECT_EQ(after[1].seats[0].token_hash, "z");
}

TEST(ServerLobby, AFileItCannotOpenIsSaidWithItsName) {
    temp_folder state;
    try {
        server::lobby kept(state.path() + "/no/such/folder/lobby.sqlite");
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/folder/lobby.sqlite"), std::string::npos) << e.what();
    }
}

}  // namespace
