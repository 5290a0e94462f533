// The playback module grows here.
