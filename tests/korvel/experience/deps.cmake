set(extra_libs platform_video_scene)
