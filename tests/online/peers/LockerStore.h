#pragma once
// An in-memory remote file store for the HTTP peer: its handler answers the locker's commands
// ("cmd" of the query: dir, get, put, del) for the login key it was given, the way the store's
// server does: a listing of the persona's files under the game filter as one LOCKER element with
// a FILE element per file, a put stored under a new idnt (or over the idnt it names with
// "over=1", keeping the stored name) and answered with the stored file, a get answered with the file's bytes (404 for an
// unknown idnt), a del that removes the file. The next reply of a command can be replaced (a
// server error, a reply of the test's own), and listings can go out chunked. Safe from the peer's
// thread and the test's.

#include "tests/online/peers/HttpPeer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace TestPeers
{
class LockerStore
{
public:
    struct File
    {
        std::string pers;
        std::string game;
        std::string name;
        std::string desc;
        std::string type;
        std::string idnt;
        int32_t attr = 0;
        int32_t perm = 7;
        int32_t vers = 0;
        int32_t locs = 0;
        int32_t date = 0;
        std::string bytes;
    };

    explicit LockerStore(std::string loginKey) : m_key(std::move(loginKey)) {}

    // The handler for the store's path on an HttpPeer.
    HttpPeer::Handler Route();
    HttpPeer::Reply Answer(const HttpPeer::Request& request);

    // A stored file; an empty idnt takes the next one, a zero date the next date.
    void Add(File file);
    std::vector<File> Files() const;
    // The query's values, decoded ("%XX" and "+"), by name.
    static std::map<std::string, std::string> Query(const std::string& query);
    // The text with the five predefined entities for an attribute value.
    static std::string Escape(const std::string& text);
    // The listing reply's XML for these files.
    static std::string ListingXml(const std::vector<File>& files, const std::string& pers, const std::string& game,
                                  int32_t maxFiles, int32_t maxBytes);

    // The next reply of the command ("dir", "get", "put", "del") is a LOCKER element with this
    // error, or these bytes as they stand.
    void FailNext(const std::string& command, int32_t error);
    void ReplyNext(const std::string& command, HttpPeer::Reply reply);

    // What a listing says of the store's room (0 sends maxFiles as 0).
    void SetLimits(int32_t maxFiles, int32_t maxBytes);
    // Listings in chunks of this many bytes (0: with a Content-Length).
    void SetChunkedListings(size_t chunk);

private:
    HttpPeer::Reply Locker(int32_t error, const std::string& inside, const std::string& pers, const std::string& game) const;

    mutable std::mutex m_lock;
    std::string m_key;
    std::vector<File> m_files;
    int32_t m_nextIdnt = 1001;
    int32_t m_nextDate = 1;
    int32_t m_maxFiles = 500;
    int32_t m_maxBytes = 10 << 20;
    size_t m_chunk = 0;
    std::map<std::string, std::vector<HttpPeer::Reply>> m_next;
};
}
