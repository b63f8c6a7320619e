# Distribution: filled in with the deliverables.
