// Runs movie commands on a movie over the kit: one command a line, "t<name> <argument text>" for a
// text command, "c<name> <value>|<value>..." for a call, each value a kind digit (0 undefined,
// 1 null, 2 bool, 3 number, 4 text, 5 wide text) and its payload. Messages the commands post are
// delivered before the next input. The movie's commands reach the built-in commands and the game's
// queries, which answer from a game that has no objects.
#include "gui/framework/GUIMessages.h"
#include "gui/framework/InterfaceQueries.h"
#include "gui/framework/MovieCommandTable.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Empty pieces are kept, since the list starts with one empty string that back() can always append
// to. "a||b" gives "a", "" and "b", and an empty text gives one empty piece, not none.
std::vector<std::string> SplitMovieFuzzText(const std::string& text, char separator)
{
    std::vector<std::string> out(1);
    for (const char c : text)
    {
        if (c == separator)
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// The kit's calls from the movie, run on the fuzz world's table.
class MovieFuzzTextCommands final : public KitFSCommandHandler
{
public:
    explicit MovieFuzzTextCommands(const GUI::MovieCommandTable& table) : m_table(table) {}
    void Callback(GFxMovieView* view, const char* command, const char* argument) override
    {
        // The movie is found from the view at each call, so the one handler in the static world
        // serves the new movie of every input.
        m_table.RunTextCommand(GUI::ScaleformMovie::FromView(view), command, argument);
    }

private:
    const GUI::MovieCommandTable& m_table;
};

class MovieFuzzCallCommands final : public KitExternalInterface
{
public:
    explicit MovieFuzzCallCommands(const GUI::MovieCommandTable& table) : m_table(table) {}
    void Callback(GFxMovieView* view, const char* method, const KitValue* args, uint32_t count) override
    {
        m_table.RunCallCommand(GUI::ScaleformMovie::FromView(view), method, args, count);
    }

private:
    const GUI::MovieCommandTable& m_table;
};

// Built once and shared by all inputs. The constructor fills the table before any movie can call
// into it, and sets both handlers on the loader before it loads the movie.
struct MovieFuzzWorld
{
    MovieFuzzWorld()
    {
        MessageCatalogue::RegisterGameMessages();
        GUI::RegisterGUIMessages();
        SmartData::TokenManager::GetInstance();
        GUI::RegisterInterfaceQueryFunctions(table);
        opener = KitPtr<FlashStandIn::MemoryFileOpener>::Adopt(new FlashStandIn::MemoryFileOpener);
        opener->Add("fuzz.gfx", Fixtures::InterfaceMovie().Bytes());
        zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
        loader = std::make_unique<GFxLoader>(opener.Get(), zlib.Get(), nullptr);
        for (KitState* state : {static_cast<KitState*>(new MovieFuzzTextCommands(table)),
                                static_cast<KitState*>(new MovieFuzzCallCommands(table))})
        {
            loader->SetState(state->GetStateKind(), state);
            // Drops the reference that came with new, leaving the handler to the loader.
            state->Release();
        }
        definition = KitPtr<GFxMovieDef>::Adopt(loader->LoadMovie("fuzz.gfx"));
    }
    // Declared first, so destroyed last: the handlers keep a plain reference to it and live as
    // long as the loader or definition holds them.
    GUI::MovieCommandTable table;
    KitPtr<FlashStandIn::MemoryFileOpener> opener;
    KitPtr<KitZlibSupport> zlib;
    std::unique_ptr<GFxLoader> loader;
    KitPtr<GFxMovieDef> definition;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    static MovieFuzzWorld world;
    if (!world.definition)
        return 0;
    KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(world.definition->CreateInstance(true));
    // Declared after the view, so it is destroyed first; it is given only the view's raw pointer.
    auto movie = std::make_unique<GUI::ScaleformMovie>(YDBase::YDString(u"fuzz"), view.Get(), -1,
                                                       world.definition->GetWidth(),
                                                       world.definition->GetHeight(), 0);
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SplitMovieFuzzText(input, '\n'))
    {
        // A command needs its kind letter and at least one character of name, so blank lines are
        // passed over too.
        if (line.size() < 2)
            continue;
        const std::string body = line.substr(1);
        // Only the first space separates: "tfoo a b" runs foo with "a b". Without a space the
        // whole body is the name and the argument is empty.
        const size_t blank = body.find(' ');
        const std::string name = body.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : body.substr(blank + 1);
        if (line[0] == 't')
        {
            FlashStandIn::Control::FireCommand(view.Get(), name, rest);
            continue;
        }
        std::vector<FlashStandIn::Value> values;
        // An empty argument text still splits into one item, so a call without values passes a
        // single undefined one.
        for (const std::string& item : SplitMovieFuzzText(rest, '|'))
        {
            FlashStandIn::Value value;
            // The cast wraps characters below '0' to a positive number, so the kind always lands
            // in 0 to 5: '7' gives 1, and '/' gives 255 % 6 = 3.
            value.type = item.empty() ? KitValue_Undefined : KitValueType(uint8_t(item[0] - '0') % 6);
            const std::string payload = item.empty() ? std::string() : item.substr(1);
            // Every field is filled whatever the kind: "312.5" is kind 3 with number 12.5, text
            // "12.5" and boolean true.
            value.boolean = !payload.empty() && payload[0] != '0';
            value.number = std::strtod(payload.c_str(), nullptr);
            value.text = payload;
            value.wideText.assign(payload.begin(), payload.end());
            values.push_back(value);
        }
        FlashStandIn::Control::FireExternalCall(view.Get(), name, values);
    }
    // Messages are delivered while the movie and its view still exist, and the context stack is
    // emptied before the movie unloads, so neither carries over to the next input.
    Messages::MessageManager::GetInstance().DrainQueue();
    GUI::InterfaceContextStack::Get().Clear();
    movie->Unload();
    return 0;
}
