"""The shared collection beside the repository (../shared): real Unreal Engine saves and the
Foxhole names file, which some tests read. Where it is missing those tests are skipped, except
in CI (CI=true), where a silent skip would hide that they never ran: there the module fails to
load instead."""

import os

import pytest


def requires_shared(present, reason):
    """The mark of a test that needs a part of the shared collection; `present` tells whether it
    is there."""
    if not present and os.environ.get("CI") == "true":
        pytest.fail("%s (CI=true: the shared collection must be beside the repository)" % reason, pytrace=False)
    return pytest.mark.skipif(not present, reason=reason)
