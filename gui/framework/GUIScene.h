#pragma once
// GUI::GUIScene: the base of a screen that shows one interface movie, as far as the screens built
// so far need it: the movie name, the file-name attribute by which the movie manager finds the
// loaded movie, the layer, the show flags and options, and Show and Hide, which keep whether the
// screen is shown. Loading and drawing the movie come with the interface kit itself.
//
// GUI::MovieManager stands in for the interface kit's movie manager: movies are registered by
// file name and record every method invoked on them with its typed arguments, in order; a method
// answers what the test or tool told the movie it answers.

#include "base/text/YDString.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace GUI
{
using MovieValue = std::variant<bool, double, YDBase::YDString>;

struct MovieInvoke
{
    YDBase::YDString method;
    std::vector<MovieValue> arguments;
};

class Movie
{
public:
    // Records the call and gives the method's answer: what SetAnswer gave it, else false.
    MovieValue Invoke(const YDBase::YDString& method, std::vector<MovieValue> arguments);
    const std::vector<MovieInvoke>& GetInvokes() const { return m_invokes; }
    void ClearInvokes() { m_invokes.clear(); }
    // What the movie's script function answers from now on.
    void SetAnswer(const YDBase::YDString& method, MovieValue answer) { m_answers[method] = std::move(answer); }

private:
    std::vector<MovieInvoke> m_invokes;
    std::map<YDBase::YDString, MovieValue> m_answers;
};

class MovieManager
{
public:
    static MovieManager& GetInstance();
    // Registers (or gives) the loaded movie of that file name.
    Movie& LoadMovie(const YDBase::YDString& fileName);
    void UnloadMovie(const YDBase::YDString& fileName);
    // Null when no movie of that name is loaded.
    Movie* FindMovie(const YDBase::YDString& fileName);

private:
    std::map<YDBase::YDString, std::unique_ptr<Movie>> m_movies;
};

class GUIScene : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GUIScene)

public:
    GUIScene(const YDBase::YDString& movieName, const YDBase::YDString& fileName, int32_t layer, uint32_t showFlags,
             uint32_t options);
    GUIScene(const GUIScene& other) = default;
    GUIScene* Clone() const override { return new GUIScene(*this); }

    virtual void Show() { m_shown = true; }
    virtual void Hide() { m_shown = false; }

    bool IsShown() const { return m_shown; }
    const YDBase::YDString& GetMovieName() const { return m_movieName; }
    const YDBase::YDString& GetFileName() const { return m_fileName; }
    int32_t GetLayer() const { return m_layer; }

private:
    YDBase::YDString m_movieName;
    YDBase::YDString m_fileName;
    int32_t m_layer;
    uint32_t m_showFlags;
    uint32_t m_options;
    bool m_shown = false;
};
}
