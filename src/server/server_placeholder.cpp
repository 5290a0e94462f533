// The server module grows here.
