/*
 * Answers locker requests from a list of files held in memory. The handler from Route passes each
 * request to Answer, which decodes the query, hands out a queued reply for the command if there is
 * one, checks the site and key, and then lists, reads, removes or stores a file. Replies built
 * here are LOCKER elements, except for a get, which returns bare bytes. One mutex guards the
 * files, limits, counters and queued replies.
 */
#include "tests/online/peers/LockerStore.h"

#include <algorithm>
#include <cstdlib>

namespace TestPeers
{
namespace
{
// Gives -1 for anything but a hex digit, which lets Query tell an escape from a plain percent
// sign.
int32_t LockerStoreHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int32_t LockerStoreNumber(const std::map<std::string, std::string>& query, const char* name)
{
    const auto found = query.find(name);
    return found == query.end() ? 0 : static_cast<int32_t>(std::strtol(found->second.c_str(), nullptr, 10));
}

std::string LockerStoreText(const std::map<std::string, std::string>& query, const char* name)
{
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

// size is the length of the stored bytes, while locs repeats the number the file was given, so the
// two can differ.
std::string LockerStoreFileXml(const LockerStore::File& f)
{
    return "<FILE name=\"" + LockerStore::Escape(f.name) + "\" desc=\"" + LockerStore::Escape(f.desc) +
           "\" game=\"" + LockerStore::Escape(f.game) + "\" type=\"" + LockerStore::Escape(f.type) + "\" idnt=\"" +
           LockerStore::Escape(f.idnt) + "\" vers=\"" + std::to_string(f.vers) + "\" attr=\"" +
           std::to_string(f.attr) + "\" size=\"" + std::to_string(f.bytes.size()) + "\" locs=\"" +
           std::to_string(f.locs) + "\" perm=\"" + std::to_string(f.perm) + "\" date=\"" + std::to_string(f.date) +
           "\"/>";
}
}

// The handler keeps a pointer to this store, so the store must outlive the peer that calls it.
HttpPeer::Handler LockerStore::Route()
{
    return [this](const HttpPeer::Request& request) { return Answer(request); };
}

std::map<std::string, std::string> LockerStore::Query(const std::string& query)
{
    std::map<std::string, std::string> values;
    size_t at = 0;
    // The last pair ends at query.size(), which puts at one past it and ends the loop; an empty
    // query makes one pass with an empty pair and gives an empty map.
    while (at <= query.size())
    {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const size_t equals = pair.find('=');
        std::string decoded;
        const std::string raw = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        for (size_t i = 0; i < raw.size(); ++i)
        {
            // Both digits must lie inside the value: %41 becomes 65, the letter A, while a cut-off
            // %4 or a %zz stays as it was written.
            if (raw[i] == '%' && i + 2 < raw.size() && LockerStoreHex(raw[i + 1]) >= 0 && LockerStoreHex(raw[i + 2]) >= 0)
            {
                decoded += static_cast<char>(LockerStoreHex(raw[i + 1]) * 16 + LockerStoreHex(raw[i + 2]));
                i += 2;
            }
            else
                decoded += raw[i] == '+' ? ' ' : raw[i];
        }
        // Names are taken undecoded. A pair without an equals sign gives its whole text as the
        // name with an empty value, and the last of several equal names wins.
        if (!pair.empty())
            values[pair.substr(0, equals)] = decoded;
        at = end + 1;
    }
    return values;
}

// Works in one pass over the input, so the ampersands it writes are not escaped again.
std::string LockerStore::Escape(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string LockerStore::ListingXml(const std::vector<File>& files, const std::string& pers, const std::string& game,
                                    int32_t maxFiles, int32_t maxBytes)
{
    // numBytes adds up locs, not the real byte counts, in 64 bits so that a sum of large values
    // does not overflow.
    int64_t bytes = 0;
    std::string inside;
    for (const File& f : files)
    {
        bytes += f.locs;
        inside += LockerStoreFileXml(f);
    }
    return "<?xml version=\"1.0\"?>\n<LOCKER error=\"0\" numFiles=\"" + std::to_string(files.size()) +
           "\" maxFiles=\"" + std::to_string(maxFiles) + "\" numBytes=\"" + std::to_string(bytes) + "\" maxBytes=\"" +
           std::to_string(maxBytes) + "\" game=\"" + Escape(game) + "\" pers=\"" + Escape(pers) + "\">" + inside +
           "</LOCKER>";
}

// Takes no lock itself, though it reads m_maxFiles: callers hold m_lock, which is not recursive.
// The error travels in the element, and the HTTP status stays 200.
HttpPeer::Reply LockerStore::Locker(int32_t error, const std::string& inside, const std::string& pers,
                                    const std::string& game) const
{
    const std::string xml = "<LOCKER error=\"" + std::to_string(error) + "\" numFiles=\"0\" maxFiles=\"" +
                            std::to_string(m_maxFiles) + "\" game=\"" + Escape(game) + "\" pers=\"" + Escape(pers) +
                            "\">" + inside + "</LOCKER>";
    return HttpPeer::Reply::WithLength(200, xml);
}

HttpPeer::Reply LockerStore::Answer(const HttpPeer::Request& request)
{
    const std::map<std::string, std::string> query = Query(request.query);
    const std::string command = LockerStoreText(query, "cmd");
    const std::string pers = LockerStoreText(query, "pers");
    const std::string game = LockerStoreText(query, "game");
    // Held until the reply is built, so byIdnt below stays valid and a listing shows one state of
    // the store.
    const std::lock_guard<std::mutex> lock(m_lock);
    // A queued reply goes out before the key check and before the command is carried out, so a put
    // answered this way stores nothing. Each is used once, oldest first.
    auto scripted = m_next.find(command);
    if (scripted != m_next.end() && !scripted->second.empty())
    {
        HttpPeer::Reply reply = scripted->second.front();
        scripted->second.erase(scripted->second.begin());
        return reply;
    }
    if (LockerStoreText(query, "site") != "zarvoso" || LockerStoreText(query, "lkey") != m_key)
        return Locker(2, "", pers, game);
    if (command == "dir")
    {
        std::vector<File> listed;
        for (const File& f : m_files)
            if (f.pers == pers && (game.empty() || f.game == game))
                listed.push_back(f);
        const std::string xml = ListingXml(listed, pers, game, m_maxFiles, m_maxBytes);
        return m_chunk ? HttpPeer::Reply::Chunked(200, xml, m_chunk) : HttpPeer::Reply::WithLength(200, xml);
    }
    const std::string idnt = LockerStoreText(query, "idnt");
    // An empty idnt matches nothing, and another persona's file counts as unknown. The game is not
    // compared here.
    const auto byIdnt = std::find_if(m_files.begin(), m_files.end(),
                                     [&](const File& f) { return !idnt.empty() && f.idnt == idnt && f.pers == pers; });
    if (command == "get")
        return byIdnt == m_files.end() ? HttpPeer::Reply::WithLength(404, "")
                                       : HttpPeer::Reply::WithLength(200, byIdnt->bytes);
    if (command == "del")
    {
        if (byIdnt == m_files.end())
            return Locker(7, "", pers, game);
        m_files.erase(byIdnt);
        return Locker(0, "", pers, game);
    }
    if (command != "put")
        return Locker(1, "", pers, game);
    File stored;
    stored.pers = pers;
    stored.game = game;
    stored.name = LockerStoreText(query, "name");
    stored.desc = LockerStoreText(query, "desc");
    stored.type = LockerStoreText(query, "type");
    stored.attr = LockerStoreNumber(query, "attr");
    stored.perm = LockerStoreNumber(query, "perm");
    stored.vers = LockerStoreNumber(query, "vers");
    stored.locs = LockerStoreNumber(query, "locs");
    stored.bytes = request.body;
    stored.date = m_nextDate++;
    // With over=1 and an unknown idnt the file is stored as a new one, under an idnt the store
    // picks.
    if (LockerStoreText(query, "over") == "1" && byIdnt != m_files.end())
    {
        // The store knows its files by idnt: the stored name stays as it was first written.
        stored.idnt = byIdnt->idnt;
        stored.name = byIdnt->name;
        *byIdnt = stored;
    }
    else
    {
        stored.idnt = std::to_string(m_nextIdnt++);
        m_files.push_back(stored);
    }
    return Locker(0, LockerStoreFileXml(stored), pers, game);
}

void LockerStore::Add(File file)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (file.idnt.empty())
        file.idnt = std::to_string(m_nextIdnt++);
    if (file.date == 0)
        file.date = m_nextDate++;
    m_files.push_back(std::move(file));
}

std::vector<LockerStore::File> LockerStore::Files() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_files;
}

void LockerStore::FailNext(const std::string& command, int32_t error)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    // The element is built now, so its maxFiles is the limit at this call and a later SetLimits
    // does not change it.
    m_next[command].push_back(Locker(error, "", "", ""));
}

void LockerStore::ReplyNext(const std::string& command, HttpPeer::Reply reply)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_next[command].push_back(std::move(reply));
}

void LockerStore::SetLimits(int32_t maxFiles, int32_t maxBytes)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_maxFiles = maxFiles;
    m_maxBytes = maxBytes;
}

void LockerStore::SetChunkedListings(size_t chunk)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_chunk = chunk;
}
}
