/*
 * Names the FFmpeg functions in one macro list and makes a table of function pointers from it, so
 * the libraries can be opened at run time instead of being linked. The FFmpeg headers serve for
 * types, constants and declarations; they have no C++ guards of their own, hence the extern "C".
 * The list is applied here to declare the pointers and in FfmpegLibraries.cpp to fill them, so the
 * two cannot drift apart. A caller gets the table from ffmpegApi(), checks it for null and calls
 * through it.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <string>

namespace Velto::Platform {

// The FFmpeg functions this program calls. The libraries (and the eighty-odd
// codec libraries libavcodec brings along) are opened the first time a file
// is written or read or audio is resampled, not at start: most runs never do.
#define VELTO_FFMPEG_FUNCTIONS(X)                                                                                      \
    X(av_audio_fifo_alloc)                                                                                             \
    X(av_audio_fifo_free)                                                                                              \
    X(av_audio_fifo_read)                                                                                              \
    X(av_audio_fifo_size)                                                                                              \
    X(av_audio_fifo_write)                                                                                             \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_dict_free)                                                                                                    \
    X(av_dict_set)                                                                                                     \
    X(av_find_best_stream)                                                                                             \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_unref)                                                                                                  \
    X(av_log_set_level)                                                                                                \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_get_side_data)                                                                                         \
    X(av_packet_rescale_ts)                                                                                            \
    X(av_packet_unref)                                                                                                 \
    X(av_read_frame)                                                                                                   \
    X(av_strerror)                                                                                                     \
    X(av_write_frame)                                                                                                  \
    X(av_write_trailer)                                                                                                \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_find_encoder_by_name)                                                                                    \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_from_context)                                                                                 \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_alloc_output_context2)                                                                                  \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_free_context)                                                                                           \
    X(avformat_new_stream)                                                                                             \
    X(avformat_open_input)                                                                                             \
    X(avformat_write_header)                                                                                           \
    X(avio_closep)                                                                                                     \
    X(avio_flush)                                                                                                      \
    X(avio_open)                                                                                                       \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_init)

// The members bear FFmpeg's own names, so a call reads as usual with the table in front. In a
// table handed out by ffmpegApi() no pointer is null, because one missing function makes the whole
// answer null. So a name added to the list must be exported by one of the four libraries opened in
// FfmpegLibraries.cpp, or reading, writing and resampling all stop working. Macros and inline
// functions of the headers, such as AVERROR, have no symbol to look up and do not belong in the
// list.
struct FfmpegApi {
// For swr_init this gives a member swr_init whose type is a pointer to FFmpeg's own swr_init, so
// the compiler checks arguments against the real declaration. The leading :: is needed because the
// member has the same name and would otherwise be meant. decltype does not evaluate its operand,
// so naming the function here does not make the linker look for it.
#define VELTO_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    // Turns the list into one pointer per name. The macro brings its own semicolon, so none
    // follows here. The order of the list has no effect on the result, since the pointers are
    // filled by name. They start as null, and load() fills them one after another.
    VELTO_FFMPEG_FUNCTIONS(VELTO_FFMPEG_POINTER)
#undef VELTO_FFMPEG_POINTER
};

/// The functions, the libraries opened on the first call (from any thread);
/// null when they can't be, with why in `why` (the same answer every call).
const FfmpegApi *ffmpegApi(std::string *why = nullptr);

/// Whether the libraries are open in this process, for the memory checks.
bool ffmpegLoaded();

} // namespace Velto::Platform
