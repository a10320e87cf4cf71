This file holds the place of the command interpreter on the demo drive.
