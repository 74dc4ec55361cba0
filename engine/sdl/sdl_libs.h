#pragma once
// SDL2 and SDL2_mixer, loaded when a window or the audio device is first opened rather than when
// the executable starts: with the display, input and sound-server libraries they link, they
// would cost every start (`korvel version` and headless runs included) some seventy libraries.
// Code that calls them includes "engine/sdl/calls.h" after SDL's own headers and calls the
// functions by their usual names, after a successful LoadSdl() (and LoadMixer() for Mix_*).
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

namespace engine::sdl {

// Every SDL function the engine calls.
#define KORVEL_SDL_FUNCTIONS(X)  \
    X(SDL_CreateWindow)          \
    X(SDL_DestroyWindow)         \
    X(SDL_GL_CreateContext)      \
    X(SDL_GL_DeleteContext)      \
    X(SDL_GL_GetDrawableSize)    \
    X(SDL_GL_MakeCurrent)        \
    X(SDL_GL_SetAttribute)       \
    X(SDL_GL_SetSwapInterval)    \
    X(SDL_GL_SwapWindow)         \
    X(SDL_GetDesktopDisplayMode) \
    X(SDL_GetError)              \
    X(SDL_GetWindowDisplayMode)  \
    X(SDL_GetWindowSize)         \
    X(SDL_InitSubSystem)         \
    X(SDL_MinimizeWindow)        \
    X(SDL_PollEvent)             \
    X(SDL_QuitSubSystem)         \
    X(SDL_RWFromConstMem)        \
    X(SDL_SetHint)               \
    X(SDL_StartTextInput)

// Every SDL_mixer function the engine calls (Mix_GetError is SDL_GetError).
#define KORVEL_MIXER_FUNCTIONS(X) \
    X(Mix_AllocateChannels)       \
    X(Mix_CloseAudio)             \
    X(Mix_FreeChunk)              \
    X(Mix_HaltChannel)            \
    X(Mix_Init)                   \
    X(Mix_LoadWAV_RW)             \
    X(Mix_OpenAudioDevice)        \
    X(Mix_Pause)                  \
    X(Mix_PlayChannel)            \
    X(Mix_QuerySpec)              \
    X(Mix_Quit)                   \
    X(Mix_Resume)                 \
    X(Mix_SetPostMix)             \
    X(Mix_Volume)

struct Functions {
#define KORVEL_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    KORVEL_SDL_FUNCTIONS(KORVEL_SDL_MEMBER)
    KORVEL_MIXER_FUNCTIONS(KORVEL_SDL_MEMBER)
#undef KORVEL_SDL_MEMBER
};

// Loads SDL2 (LoadSdl) or SDL2 and SDL2_mixer (LoadMixer) and binds their functions, once per
// process (later calls give the first answer). False with `error` set when one is missing.
bool LoadSdl(std::string& error);
bool LoadMixer(std::string& error);

// The bound functions. Calling one before its library loaded is a programming error: the
// process stops with a message.
const Functions& Bound();

}  // namespace engine::sdl
