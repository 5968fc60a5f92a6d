#include "gui/framework/GUIScene.h"

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIScene, SmartData::SmartObject)

void GUIScene::RegisterMessageHandlers() {}

GUIScene::GUIScene(const YDBase::YDString& movieName, const YDBase::YDString& fileName, int32_t layer,
                   uint32_t showFlags, uint32_t options)
    : m_movieName(movieName), m_fileName(fileName), m_layer(layer), m_showFlags(showFlags), m_options(options)
{
}

MovieValue Movie::Invoke(const YDBase::YDString& method, std::vector<MovieValue> arguments)
{
    m_invokes.push_back(MovieInvoke{method, std::move(arguments)});
    const auto answer = m_answers.find(method);
    return answer != m_answers.end() ? answer->second : MovieValue(false);
}

MovieManager& MovieManager::GetInstance()
{
    static MovieManager manager;
    return manager;
}

Movie& MovieManager::LoadMovie(const YDBase::YDString& fileName)
{
    std::unique_ptr<Movie>& movie = m_movies[fileName];
    if (!movie)
        movie = std::make_unique<Movie>();
    return *movie;
}

void MovieManager::UnloadMovie(const YDBase::YDString& fileName)
{
    m_movies.erase(fileName);
}

Movie* MovieManager::FindMovie(const YDBase::YDString& fileName)
{
    const auto it = m_movies.find(fileName);
    return it == m_movies.end() ? nullptr : it->second.get();
}
}
