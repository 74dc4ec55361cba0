// A library preloaded into `korvel run` (LD_PRELOAD) that counts the calling thread's CPU time
// inside every GL entry point the engine uses, so that the frame profiler can tell our own code
// from the GL driver's (engine/core/profiler.h: it looks up korvel_gl_cpu_ns() at start).
// Each call reads the thread's CPU clock before and after; about one clock read per call falls
// outside that window and would land on our side, so it is charged to the driver too (measured
// once at load).
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The clock advances only while the calling thread is on a CPU. Time it spends blocked inside a GL
// call, or work a driver hands to threads of its own, therefore does not show up here. Two
// readings may be subtracted only when both came from the same thread.
std::uint64_t CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // The seconds are widened to 64 bits before the multiplication, so the product does not depend
    // on the width of time_t: 2 s and 5 ns become 2000000005.
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(t.tv_nsec);
}

// The cost of one clock read: the least of a few batches, per read.
std::uint64_t MeasureReadCost() {
    // Starting from the largest value lets the first batch replace it without a special case.
    std::uint64_t best = UINT64_MAX;
    // An interruption or a cold cache can only make a batch slower, so the smallest result is the
    // closest to the bare cost. An average would carry the disturbance into every GL call that is
    // counted.
    for (int batch = 0; batch < 5; ++batch) {
        constexpr int kReads = 2000;
        const std::uint64_t start = CpuNs();
        // One read fewer than kReads, because the closing read in the next line is the last of the
        // batch. From the sample in start to the closing sample there are 1999 + 1 = 2000 reads,
        // which matches the divisor. If they take 400000 ns, the batch yields 200 ns per read; the
        // integer division drops any fraction.
        for (int i = 0; i < kReads - 1; ++i) CpuNs();
        best = std::min(best, (CpuNs() - start) / kReads);
    }
    return best;
}

// Set by a dynamic initializer while the library loads and constant from then on, so threads read
// it without a lock.
const std::uint64_t kReadCost = MeasureReadCost();
// Kept per thread, so the wrappers need neither locks nor atomics and one thread's GL work never
// mixes with another's. It is never reset: the cost of a span of code is the difference between
// two readings taken on the same thread.
thread_local std::uint64_t tInside = 0;  // CPU ns inside GL calls, probe cost included
// Raised together with tInside, once for each outermost call, so the two figures always describe
// the same set of calls.
thread_local std::uint64_t tCalls = 0;
thread_local int tDepth = 0;  // a GL call made from inside another is not counted twice

// Finds the driver's function behind a wrapper of the same name. RTLD_NEXT starts the search after
// this library; an ordinary lookup could return the wrapper itself, which would then call itself
// without end. A missing symbol stops the process here, so a wrapper never holds a null pointer.
void* Next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "gl_cpu_counter: %s not found\n", name);
        std::abort();
    }
    return f;
}

// Times one GL call by its own lifetime: the constructor opens the window and the destructor
// closes it, on whichever path the wrapper returns. Only the outermost probe on a thread reads the
// clock, since its window already covers the calls nested in it.
class Probe {
  public:
    // The depth is tested before it is raised. With tDepth at 0 the probe is the outer one and
    // reads the clock; a probe built while tDepth is 1 is nested, skips the read and leaves start_
    // at 0.
    Probe() : outer_(tDepth++ == 0), start_(outer_ ? CpuNs() : 0) {}
    ~Probe() {
        // This has to come before the early return: nested probes raised the depth too. If they
        // left it raised, no later call on the thread would count as outermost and the totals
        // would stop growing.
        --tDepth;
        if (!outer_) return;
        // With start_ at 1000, a closing read of 6000 and a read cost of 200, the call adds 5200
        // ns.
        tInside += CpuNs() - start_ + kReadCost;
        ++tCalls;
    }
    // A copy would run the destructor a second time, lowering tDepth below its true value and
    // adding the same window twice.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

  private:
    // Must stay declared before start_. Members are initialized in the order of their declaration,
    // and the initializer of start_ reads outer_.
    bool outer_;
    std::uint64_t start_;
};

// What was counted on the thread that ends the process (the main thread), for a reader of the
// figures: the calls and the probe cost charged to the driver with each.
__attribute__((destructor)) void Report() {
    // The casts match %llu on platforms where std::uint64_t is unsigned long. Dividing by 1e6
    // turns nanoseconds into milliseconds, so 12345678 prints as 12.3.
    std::fprintf(stderr,
                 "gl_cpu_counter: %llu GL calls, %.1f ms inside them, %llu ns of probe per call "
                 "charged to the driver\n",
                 static_cast<unsigned long long>(tCalls), static_cast<double>(tInside) / 1e6,
                 static_cast<unsigned long long>(kReadCost));
}

}  // namespace

extern "C" {

// The calling thread's CPU time inside GL calls so far, and the number of calls.
__attribute__((visibility("default"))) std::uint64_t korvel_gl_cpu_ns() {
    // C linkage keeps the name unmangled, so that it can be looked up as a plain string, and the
    // visibility attribute exports it even in a build that hides symbols by default. Call it on
    // the thread that makes the GL calls; another thread gets its own total. A call still in
    // progress is not included until its Probe ends.
    return tInside;
}
// Calls nested inside another GL call are left out, as they are in the time.
__attribute__((visibility("default"))) std::uint64_t korvel_gl_calls() {
    return tCalls;
}
// Times korvel_gl_calls(), this is the part of korvel_gl_cpu_ns() that ~Probe added on top of the
// measured windows.
__attribute__((visibility("default"))) std::uint64_t korvel_gl_probe_ns() {
    return kReadCost;
}

// Defines an exported function with the GL name, which takes the place of the driver's for callers
// bound to it at load. The real address is looked up once, on the first call, and before the Probe
// exists, so the lookup is not charged to the driver. The probe is destroyed after the real
// function has returned; returning a void expression is legal in C++, so one form serves every
// return type. The parameter types must agree with gl3.h, which declares the same names. An entry
// point not listed below goes uncounted, so a newly used one needs its own line.
#define KORVEL_GL_COUNT(ret, name, params, args)                                          \
    GL_APICALL ret GL_APIENTRY name params {                                              \
        static const auto real = reinterpret_cast<ret(GL_APIENTRY*) params>(Next(#name)); \
        Probe probe;                                                                      \
        return real args;                                                                 \
    }
// Every GL entry point the engine calls.
KORVEL_GL_COUNT(void, glActiveTexture, (GLenum texture), (texture))
KORVEL_GL_COUNT(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))
KORVEL_GL_COUNT(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name),
                (program, index, name))
KORVEL_GL_COUNT(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
KORVEL_GL_COUNT(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
KORVEL_GL_COUNT(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer),
                (target, renderbuffer))
KORVEL_GL_COUNT(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
KORVEL_GL_COUNT(void, glBindVertexArray, (GLuint array), (array))
KORVEL_GL_COUNT(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
KORVEL_GL_COUNT(void, glBlendFuncSeparate,
                (GLenum sfactorRGB, GLenum dfactorRGB, GLenum sfactorAlpha, GLenum dfactorAlpha),
                (sfactorRGB, dfactorRGB, sfactorAlpha, dfactorAlpha))
KORVEL_GL_COUNT(void, glBlitFramebuffer,
                (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                 GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter),
                (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))
KORVEL_GL_COUNT(void, glBufferData,
                (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                (target, size, data, usage))
KORVEL_GL_COUNT(GLenum, glCheckFramebufferStatus, (GLenum target), (target))
KORVEL_GL_COUNT(void, glClear, (GLbitfield mask), (mask))
KORVEL_GL_COUNT(void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),
                (red, green, blue, alpha))
KORVEL_GL_COUNT(void, glClearDepthf, (GLfloat d), (d))
KORVEL_GL_COUNT(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout),
                (sync, flags, timeout))
KORVEL_GL_COUNT(void, glColorMask,
                (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha),
                (red, green, blue, alpha))
KORVEL_GL_COUNT(void, glCompileShader, (GLuint shader), (shader))
KORVEL_GL_COUNT(GLuint, glCreateProgram, (void), ())
KORVEL_GL_COUNT(GLuint, glCreateShader, (GLenum type), (type))
KORVEL_GL_COUNT(void, glCullFace, (GLenum mode), (mode))
KORVEL_GL_COUNT(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
KORVEL_GL_COUNT(void, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers),
                (n, framebuffers))
KORVEL_GL_COUNT(void, glDeleteProgram, (GLuint program), (program))
KORVEL_GL_COUNT(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers),
                (n, renderbuffers))
KORVEL_GL_COUNT(void, glDeleteShader, (GLuint shader), (shader))
KORVEL_GL_COUNT(void, glDeleteSync, (GLsync sync), (sync))
KORVEL_GL_COUNT(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
KORVEL_GL_COUNT(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))
KORVEL_GL_COUNT(void, glDepthFunc, (GLenum func), (func))
KORVEL_GL_COUNT(void, glDepthMask, (GLboolean flag), (flag))
KORVEL_GL_COUNT(void, glDisable, (GLenum cap), (cap))
KORVEL_GL_COUNT(void, glDrawElements,
                (GLenum mode, GLsizei count, GLenum type, const void* indices),
                (mode, count, type, indices))
KORVEL_GL_COUNT(void, glEnable, (GLenum cap), (cap))
KORVEL_GL_COUNT(void, glEnableVertexAttribArray, (GLuint index), (index))
KORVEL_GL_COUNT(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags))
KORVEL_GL_COUNT(void, glFinish, (void), ())
KORVEL_GL_COUNT(void, glFlush, (void), ())
KORVEL_GL_COUNT(void, glFramebufferRenderbuffer,
                (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),
                (target, attachment, renderbuffertarget, renderbuffer))
KORVEL_GL_COUNT(void, glFramebufferTexture2D,
                (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),
                (target, attachment, textarget, texture, level))
KORVEL_GL_COUNT(void, glFrontFace, (GLenum mode), (mode))
KORVEL_GL_COUNT(void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
KORVEL_GL_COUNT(void, glGenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers))
KORVEL_GL_COUNT(void, glGenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers))
KORVEL_GL_COUNT(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
KORVEL_GL_COUNT(void, glGenVertexArrays, (GLsizei n, GLuint* arrays), (n, arrays))
KORVEL_GL_COUNT(void, glGenerateMipmap, (GLenum target), (target))
KORVEL_GL_COUNT(GLenum, glGetError, (void), ())
KORVEL_GL_COUNT(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data))
KORVEL_GL_COUNT(void, glGetProgramInfoLog,
                (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
                (program, bufSize, length, infoLog))
KORVEL_GL_COUNT(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* params),
                (program, pname, params))
KORVEL_GL_COUNT(void, glGetShaderInfoLog,
                (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
                (shader, bufSize, length, infoLog))
KORVEL_GL_COUNT(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params),
                (shader, pname, params))
KORVEL_GL_COUNT(const GLubyte*, glGetString, (GLenum name), (name))
KORVEL_GL_COUNT(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))
KORVEL_GL_COUNT(void, glLinkProgram, (GLuint program), (program))
KORVEL_GL_COUNT(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
KORVEL_GL_COUNT(void, glReadPixels,
                (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                 void* pixels),
                (x, y, width, height, format, type, pixels))
KORVEL_GL_COUNT(void, glRenderbufferStorage,
                (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),
                (target, internalformat, width, height))
KORVEL_GL_COUNT(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height),
                (x, y, width, height))
KORVEL_GL_COUNT(void, glShaderSource,
                (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),
                (shader, count, string, length))
KORVEL_GL_COUNT(void, glTexParameteri, (GLenum target, GLenum pname, GLint param),
                (target, pname, param))
KORVEL_GL_COUNT(void, glTexStorage2D,
                (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                 GLsizei height),
                (target, levels, internalformat, width, height))
KORVEL_GL_COUNT(void, glTexSubImage2D,
                (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                 GLsizei height, GLenum format, GLenum type, const void* pixels),
                (target, level, xoffset, yoffset, width, height, format, type, pixels))
KORVEL_GL_COUNT(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value),
                (location, count, value))
KORVEL_GL_COUNT(void, glUniform1i, (GLint location, GLint v0), (location, v0))
KORVEL_GL_COUNT(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value),
                (location, count, value))
KORVEL_GL_COUNT(void, glUniformMatrix4fv,
                (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                (location, count, transpose, value))
KORVEL_GL_COUNT(void, glUseProgram, (GLuint program), (program))
KORVEL_GL_COUNT(void, glVertexAttribPointer,
                (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                 const void* pointer),
                (index, size, type, normalized, stride, pointer))
KORVEL_GL_COUNT(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),
                (x, y, width, height))

}  // extern "C"
