/*
 * Stores games, seats and chat lines in three SQLite tables and reads them back as plain structs.
 * Each method prepares its SQL, binds values to numbered parameters and steps the statement, whose
 * wrapper finalizes it on leaving scope, also during an exception. Work that spans several rows
 * runs under a transaction object that rolls back unless committed. A failed prepare, step or exec
 * becomes a std::runtime_error. All methods share one connection opened without SQLite's own
 * locking, so two threads must not call in at once.
 */
#include "lobby.h"

#include <sqlite3.h>

#include <stdexcept>

namespace server {

namespace {

// A statement, finalized when it goes.
class statement {
public:
    explicit statement(sqlite3_stmt* s) : s_(s) {}
    ~statement() { sqlite3_finalize(s_); }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT has SQLite copy the bytes, so the string may be a temporary that is
        // gone before the step. Parameters count from 1, while the columns read by text and number
        // count from 0.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    // True means a row is ready to read, false that the statement is done; a plain INSERT, UPDATE
    // or DELETE does its work and gives false on the first call.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("the lobby: ") + sqlite3_errmsg(sqlite3_db_handle(s_)));
    }
    std::string text(int i) {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its size. A NULL column reads as an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
        return p == nullptr ? std::string() : std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, i)));
    }
    int64_t number(int i) { return sqlite3_column_int64(s_, i); }
    void reset() { sqlite3_reset(s_); }

private:
    sqlite3_stmt* s_;
};

// BEGIN, and ROLLBACK unless committed: a statement that fails midway
// leaves no transaction open to refuse every later BEGIN.
class transaction {
public:
    // When BEGIN throws, the object was never constructed, so its destructor does not roll back a
    // transaction that someone else may have open.
    explicit transaction(sqlite3* db) : db_(db) { run("BEGIN"); }
    ~transaction() {
        // The result is ignored: this may run while an exception is unwinding, and SQLite may have
        // rolled back by itself already.
        if (db_ != nullptr) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    void commit() {
        run("COMMIT");
        // Reached only after a successful COMMIT; if that throws, db_ is still set and the
        // destructor rolls back.
        db_ = nullptr;
    }

private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("the lobby: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
};

}  // namespace

lobby::lobby(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open normally still gives a handle, which holds the reason. It has to be read
        // before the close, and closed here because a throwing constructor gets no destructor
        // call.
        const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "no memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(path + ": " + why);
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 2000);
    exec("PRAGMA journal_mode=WAL");
    // With the write-ahead log this syncs at checkpoints rather than at each commit: a power cut
    // can lose the latest commits but leaves the database consistent.
    exec("PRAGMA synchronous=NORMAL");
    // An existing table is left as it is, so a column added here does not reach older files. The
    // INSERTs name no columns and depend on this order.
    exec(
        "CREATE TABLE IF NOT EXISTS games (id TEXT PRIMARY KEY, created INTEGER, last_key INTEGER,"
        " persons INTEGER, days INTEGER, wait INTEGER, show_actions INTEGER, state TEXT, admin_hash TEXT)");
    exec(
        "CREATE TABLE IF NOT EXISTS seats (game TEXT, seat INTEGER, token_hash TEXT, name TEXT,"
        " PRIMARY KEY (game, seat))");
    exec(
        "CREATE TABLE IF NOT EXISTS chat (game TEXT, time INTEGER, seat INTEGER, role TEXT,"
        " sender TEXT, text TEXT)");
    exec("CREATE INDEX IF NOT EXISTS chat_of_game ON chat (game)");
}

// SQLite refuses to close while statements are unfinalized; they are locals of the methods, so
// none is left by now.
lobby::~lobby() { sqlite3_close(db_); }

// The caller owns the result and must finalize it, which is why the callers wrap it in a statement
// at once.
sqlite3_stmt* lobby::prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("the lobby: ") + sqlite3_errmsg(db_));
    return s;
}

void lobby::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error != nullptr ? error : "failed";
        sqlite3_free(error);
        throw std::runtime_error("the lobby: " + why);
    }
}

// The game and its seats go in together or not at all. An id already present breaks the primary
// key and throws.
void lobby::add_game(const lobby_game& g) {
    transaction t(db_);
    statement(prepare("INSERT INTO games VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"))
        .bind(1, g.id)
        .bind(2, g.created)
        .bind(3, g.last_key)
        .bind(4, g.persons)
        .bind(5, g.days)
        .bind(6, g.wait)
        .bind(7, int64_t{g.show_actions})
        .bind(8, g.state)
        .bind(9, g.admin_hash)
        .step();
    // The index in the vector becomes the seat number: three seats are stored as 0, 1 and 2, and
    // games() sorts by it to restore the same positions.
    for (size_t k = 0; k < g.seats.size(); ++k)
        statement(prepare("INSERT INTO seats VALUES (?1, ?2, ?3, ?4)"))
            .bind(1, g.id)
            .bind(2, static_cast<int64_t>(k))
            .bind(3, g.seats[k].token_hash)
            .bind(4, g.seats[k].name)
            .step();
    t.commit();
}

// An id that matches no row changes nothing and raises no error; the two seat updates below behave
// likewise.
void lobby::set_state(const std::string& id, const std::string& state) {
    statement(prepare("UPDATE games SET state = ?2 WHERE id = ?1")).bind(1, id).bind(2, state).step();
}

void lobby::set_last_keys(const std::vector<std::pair<std::string, int64_t>>& times) {
    if (times.empty()) return;
    transaction t(db_);
    // Declared after the transaction, so on an exception it is finalized before the ROLLBACK runs.
    statement s(prepare("UPDATE games SET last_key = ?2 WHERE id = ?1"));
    for (const auto& [id, time] : times) {
        s.bind(1, id).bind(2, time).step();
        // SQLite takes new bindings only after a reset, so the next game's values depend on it.
        s.reset();
    }
    t.commit();
}

void lobby::set_seat_token(const std::string& id, int seat, const std::string& hash) {
    statement(prepare("UPDATE seats SET token_hash = ?3 WHERE game = ?1 AND seat = ?2"))
        .bind(1, id)
        .bind(2, int64_t{seat})
        .bind(3, hash)
        .step();
}

void lobby::set_seat_name(const std::string& id, int seat, const std::string& name) {
    statement(prepare("UPDATE seats SET name = ?3 WHERE game = ?1 AND seat = ?2"))
        .bind(1, id)
        .bind(2, int64_t{seat})
        .bind(3, name)
        .step();
}

void lobby::add_chat(const std::string& id, const lobby_chat& line) {
    statement(prepare("INSERT INTO chat VALUES (?1, ?2, ?3, ?4, ?5, ?6)"))
        .bind(1, id)
        .bind(2, line.time)
        .bind(3, int64_t{line.seat})
        .bind(4, line.role)
        .bind(5, line.from)
        .bind(6, line.text)
        .step();
}

// The tables have no foreign keys, so the seats and chat rows must be deleted by name here, as
// must those of any table added later.
void lobby::remove_game(const std::string& id) {
    transaction t(db_);
    statement(prepare("DELETE FROM games WHERE id = ?1")).bind(1, id).step();
    statement(prepare("DELETE FROM seats WHERE game = ?1")).bind(1, id).step();
    statement(prepare("DELETE FROM chat WHERE game = ?1")).bind(1, id).step();
    t.commit();
}

std::vector<lobby_game> lobby::games() {
    std::vector<lobby_game> all;
    statement s(
        prepare("SELECT id, created, last_key, persons, days, wait, show_actions, state, admin_hash"
                " FROM games ORDER BY created"));
    while (s.step()) {
        lobby_game g;
        g.id = s.text(0);
        g.created = s.number(1);
        g.last_key = s.number(2);
        g.persons = static_cast<int>(s.number(3));
        g.days = static_cast<int>(s.number(4));
        g.wait = static_cast<int>(s.number(5));
        g.show_actions = s.number(6) != 0;
        g.state = s.text(7);
        g.admin_hash = s.text(8);
        // A second statement runs while the outer one is partway through its rows, which SQLite
        // allows on one connection.
        statement seats(prepare("SELECT token_hash, name FROM seats WHERE game = ?1 ORDER BY seat"));
        seats.bind(1, g.id);
        while (seats.step()) g.seats.push_back({seats.text(0), seats.text(1)});
        all.push_back(std::move(g));
    }
    return all;
}

std::vector<lobby_chat> lobby::chat(const std::string& id, int count) {
    std::vector<lobby_chat> lines;
    // The inner query takes the newest rows, the outer one turns them round: with rowids 1 to 10
    // and a count of 3 it picks 10, 9, 8 and returns 8, 9, 10. The rowid needs the alias r because
    // * does not include it.
    statement s(
        prepare("SELECT time, seat, role, sender, text FROM (SELECT rowid AS r, * FROM chat WHERE game = ?1"
                " ORDER BY rowid DESC LIMIT ?2) ORDER BY r"));
    s.bind(1, id).bind(2, int64_t{count});
    while (s.step()) lines.push_back({s.number(0), static_cast<int>(s.number(1)), s.text(2), s.text(3), s.text(4)});
    return lines;
}

}  // namespace server
